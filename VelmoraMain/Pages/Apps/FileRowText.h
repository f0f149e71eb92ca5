// FileRowText.h: how the application pages write a file's path and size in a row.
//
// Paths are written home-relative (Controls/HomeRelative.h). PathLabel shows such a text on
// one line, cut in the middle when it does not fit, with the full path as
// its tooltip.
#pragma once

#include "Controls/HomeRelative.h"

#include <QLabel>

#include <string>

namespace velmora {

class PathLabel : public QLabel {
    Q_OBJECT
public:
    PathLabel(const QString& text, const QString& fullPath, QWidget* parent = nullptr);

    [[nodiscard]] QString fullText() const { return m_text; }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
};

} // namespace velmora
