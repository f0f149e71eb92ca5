/*
 * Keeps a column of title, content and a stretching filler at the end. Both addContent() forms
 * insert before the filler and then call placed(), which settles whether the filler or the content
 * takes the spare height.
 */
#include "Controls/Page.h"

#include "Controls/Fonts.h"
#include "Theme/Theme.h"

#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace velmora {

Page::Page(const QString& title, QWidget* parent)
    : QWidget(parent),
      m_column(new QVBoxLayout(this)),
      m_title(new QLabel(title, this)),
      m_filler(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding)) {
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(14);
    m_title->setFont(largeTitleFont());
    m_title->setTextFormat(Qt::PlainText);
    QPalette palette = m_title->palette();
    palette.setColor(QPalette::WindowText, Theme::text());
    m_title->setPalette(palette);
    m_column->addWidget(m_title);
    m_column->addItem(m_filler);
}

void Page::addContent(QWidget* content, int stretch) {
    // The filler must stay last: with only the title and filler the count is 2, so the first
    // content goes in at 1.
    m_column->insertWidget(m_column->count() - 1, content, stretch);
    placed(stretch);
}

void Page::addContent(QLayout* content, int stretch) {
    m_column->insertLayout(m_column->count() - 1, content, stretch);
    placed(stretch);
}

QString Page::title() const { return m_title->text(); }

void Page::setBare(bool bare) {
    m_title->setVisible(!bare);
    const int padding = bare ? 0 : 24;
    m_column->setContentsMargins(padding, padding, padding, padding);
    m_column->setSpacing(bare ? 0 : 14);
}

void Page::placed(int stretch) {
    // Once some content wants the height, the filler only keeps the spacing.
    if (stretch > 0) m_filler->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    // A spacer's changed size takes effect only once its layout is invalidated.
    m_column->invalidate();
}

} // namespace velmora
