// Page.h: the frame every page lays itself out in.
//
// A column with 14 pixels between items and 24 of padding on every side:
// the title in the large-title font, then what the page adds. The column
// fills the page area from its top-left corner; content added with a
// stretch takes the height that is left, otherwise the content stays at the
// top.
#pragma once

#include <QWidget>

class QLabel;
class QLayout;
class QSpacerItem;
class QVBoxLayout;

namespace velmora {

class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(const QString& title, QWidget* parent = nullptr);

    void addContent(QWidget* content, int stretch = 0);
    void addContent(QLayout* content, int stretch = 0);

    [[nodiscard]] QString title() const;
    // A bare page hides its title and gives its content the whole area, for
    // a page that lays out some of its states on its own (the smart scan).
    void setBare(bool bare);

private:
    void placed(int stretch);

    QVBoxLayout* m_column;
    QLabel* m_title;
    QSpacerItem* m_filler;
};

} // namespace velmora
