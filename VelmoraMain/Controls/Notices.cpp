/*
 * Mirrors the model's message and error in three rows, of which the message uses one or the other
 * by its tone. The constructor and each change of those two fields lead to refresh(), which sets
 * all the rows and the widget's own visibility anew from the model. The row's hidden state is then
 * what the query methods answer from.
 */
#include "Controls/Notices.h"

#include "Controls/Fonts.h"
#include "Controls/Symbol.h"
#include "Model/Model.h"
#include "Theme/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

// One label: the symbol and the text, both in the row's colour.
class NoticeRow : public QWidget {
public:
    NoticeRow(std::string_view symbol, QColor color, QWidget* parent)
        : QWidget(parent), m_symbol(symbol), m_color(color), m_text(new QLabel(this)) {
        auto* row = new QHBoxLayout(this);
        // The 22 pixels at the left are where paintEvent() draws the 15-pixel symbol, with 7 left
        // as a gap.
        row->setContentsMargins(22, 0, 0, 0);
        row->setSpacing(0);
        m_text->setFont(bodyFont());
        m_text->setTextFormat(Qt::PlainText);
        m_text->setWordWrap(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette palette = m_text->palette();
        palette.setColor(QPalette::WindowText, color);
        m_text->setPalette(palette);
        row->addWidget(m_text, 1);
    }

    // Takes the place of QWidget::show() for this class. Without a value the text is cleared as
    // well, so text() never gives back an old notice.
    void show(const std::optional<QString>& text) {
        m_text->setText(text.value_or(QString()));
        setVisible(text.has_value());
    }
    [[nodiscard]] QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Centres the symbol on one line of text rather than on the whole label: a line height of
        // 19 puts its top at 2.
        const double line = m_text->fontMetrics().height();
        paintSymbol(painter, QRectF(0, (line - 15) / 2, 15, 15), m_symbol, m_color);
    }

private:
    // Only a view: the characters must outlive the row, as the literals passed by Notices do.
    std::string_view m_symbol;
    QColor m_color;
    QLabel* m_text;
};

Notices::Notices(Model& model, QWidget* parent)
    : QWidget(parent),
      m_model(model),
      m_message(new NoticeRow("checkmark.circle", Theme::success(), this)),
      m_error(new NoticeRow("exclamationmark.triangle", Theme::danger(), this)),
      m_warning(new NoticeRow("exclamationmark.triangle", Theme::warning(), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_message);
    column->addWidget(m_warning);
    column->addWidget(m_error);
    connect(&m_model, &Model::changed, this, [this](Model::Field field) {
        if (field == Model::Field::message || field == Model::Field::error) refresh();
    });
    refresh();
}

void Notices::refresh() {
    const bool warns = m_model.messageTone() == Model::Tone::warning;
    m_message->show(warns ? std::nullopt : m_model.message());
    m_warning->show(warns ? m_model.message() : std::nullopt);
    const std::optional<QString>& error = m_model.error();
    // An empty sentence is contained in every error and would withhold them all; nullopt is what
    // withholds none.
    const bool withheld = error && m_withheld && error->contains(*m_withheld);
    m_error->show(withheld ? std::nullopt : error);
    setVisible(m_model.message() || (error && !withheld));
}

void Notices::withholdErrorsSaying(std::optional<QString> sentence) {
    if (sentence == m_withheld) return;
    m_withheld = std::move(sentence);
    refresh();
}

// isHidden() tells the row's own state, even while the page around it is not on screen;
// isVisible() would be false then.
QString Notices::messageText() const { return m_message->isHidden() ? m_warning->text() : m_message->text(); }
QString Notices::errorText() const { return m_error->text(); }
bool Notices::messageShown() const { return !m_message->isHidden() || !m_warning->isHidden(); }
bool Notices::errorShown() const { return !m_error->isHidden(); }

} // namespace velmora
