// TestView.h: the safety self-test page, "Test bezpečnosti".
//
// A sentence saying what the test does, the button that starts a run (never
// disabled: a second press starts a second, independent run), one line per
// result in `steps` (mint with a filled check when passed, red with a
// filled octagon cross when not), the run's error in red, and "Vše
// v pořádku." only when all six checks passed. The page has no banners of
// its own and starts nothing when shown.
#pragma once

#include "Controls/Page.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace velmora {

class Model;
class StepLine;

class TestView : public Page {
    Q_OBJECT
public:
    explicit TestView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton* runButton() const { return m_run; }
    [[nodiscard]] std::vector<StepLine*> lines() const;
    [[nodiscard]] bool errorShown() const;
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] bool allGoodShown() const;

private:
    void refresh();

    Model& m_model;
    QAbstractButton* m_run;
    QWidget* m_lines;
    QLabel* m_error;
    QLabel* m_allGood;
};

} // namespace velmora
