// StepLine.h: one result line of the self-test.
//
// The check's sentence after its symbol, both in one colour: a filled
// check mark in Theme::success when the check passed, a filled octagon with
// a cross in Theme::danger when it did not.
#pragma once

#include <QWidget>

class QLabel;

namespace velmora {

class StepLine : public QWidget {
    Q_OBJECT
public:
    StepLine(const QString& name, bool ok, QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_ok;
    QLabel* m_text;
};

} // namespace velmora
