// Labels.h: the text pieces the system and updates pages are built of.
//
// Plain-text labels come from Controls/TextLabel.h. SymbolLabel is
// one symbol of Controls/Symbol.h at 16 pixels. detach() lets a button start
// a model operation and return at once: the operation runs to its end on its
// own.
#pragma once

#include "Controls/TextLabel.h"

#include <QCoroTask>
#include <QFont>
#include <QLabel>

#include <string>

namespace velmora {

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    SymbolLabel(std::string symbol, QColor color, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    QColor m_color;
};

inline void detach(QCoro::Task<> task) {
    // A QCoro task runs on when its handle is dropped; nobody waits for it.
    [[maybe_unused]] QCoro::Task<> dropped = std::move(task);
}

} // namespace velmora
