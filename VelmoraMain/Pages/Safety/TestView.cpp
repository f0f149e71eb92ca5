/*
 * Starts the self-test on a click and mirrors its outcome from the model. The run reports back
 * only through Model::changed: a change of the steps or the error calls refresh(), which rebuilds
 * the result lines and sets the error and the closing sentence. The page keeps no results of its
 * own, so the constructor calls refresh() too, to show what the model already holds.
 */
#include "Pages/Safety/TestView.h"

#include "Controls/Fonts.h"
#include "Controls/PrimaryButton.h"
#include "Model/Model.h"
#include "Pages/Safety/StepLine.h"
#include "Controls/TextLabel.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

TestView::TestView(Model& model, QWidget* parent)
    : Page(tr("Test bezpečnosti"), parent),
      m_model(model),
      m_run(new PrimaryButton(tr("Spustit test"))),
      m_lines(new QWidget),
      m_error(textLabel(QString(), bodyFont(), Theme::danger())),
      m_allGood(textLabel(tr("Vše v pořádku."), bodyFont(QFont::Bold), Theme::text())) {
    QLabel* explanation = textLabel(tr("Vytvoří falešnou složku s vymyšlenými soubory, vyzkouší na ní úklid i obnovu "
                                       "a zase ji odstraní. Tvých dat se nedotkne."),
                                    bodyFont(), Theme::text());
    explanation->setWordWrap(true);
    addContent(explanation);
    auto* button = new QHBoxLayout;
    button->addWidget(m_run);
    button->addStretch(1);
    addContent(button);
    auto* column = new QVBoxLayout(m_lines);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    addContent(m_lines);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    addContent(m_error);
    addContent(m_allGood);

    connect(m_run, &QAbstractButton::clicked, this, [this] {
        QCoro::Task<> running = m_model.runSelfTest();
        (void)running;  // runs on by itself on the main thread
    });
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::steps || field == Model::Field::error) refresh();
    });
    refresh();
}

// The cast to StepLine holds because refresh() alone fills this layout, and with nothing else; any
// other widget or a spacer added here would break it.
std::vector<StepLine*> TestView::lines() const {
    std::vector<StepLine*> result;
    const QLayout* column = m_lines->layout();
    for (int i = 0; i < column->count(); ++i) result.push_back(static_cast<StepLine*>(column->itemAt(i)->widget()));
    return result;
}

// isHidden() tells whether the label itself was hidden, so the answer is right even while the page
// is not on screen, when isVisible() would be false.
bool TestView::errorShown() const { return !m_error->isHidden(); }
QString TestView::errorText() const { return m_error->text(); }
bool TestView::allGoodShown() const { return !m_allGood->isHidden(); }

void TestView::refresh() {
    const std::vector<TestStep>& steps = m_model.steps();
    auto* column = static_cast<QVBoxLayout*>(m_lines->layout());
    // takeAt() hands over the layout item but not its widget, so both are deleted, the widget
    // first because it is reached through the item. The loop ends when the layout is empty and
    // takeAt() returns null.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const TestStep& step : steps) column->addWidget(new StepLine(QString::fromStdString(step.name), step.ok, m_lines));
    m_lines->setVisible(!steps.empty());

    m_error->setText(m_model.error().value_or(QString()));
    m_error->setVisible(m_model.error().has_value());
    // The count matters: all_of is true for an empty list, and five passed steps out of six must
    // not yet read as success.
    m_allGood->setVisible(steps.size() == 6 && std::ranges::all_of(steps, &TestStep::ok));
}

} // namespace velmora
