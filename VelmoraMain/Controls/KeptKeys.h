// KeptKeys.h: the keys kept on their control while a page builds its content
// anew or disables the control for a while.
//
// A page that replaces its content on a change of the Model would drop the
// keys with the control that held them, and one that disables the control
// holding them would see Qt hand them along the Tab chain, out of the page
// or onto a control the next key would press. Before the content changes,
// leave() notes the control inside it that holds its window's keys (a
// dialog may hold the keys of the application meanwhile); once the new
// content is shown, arrive() gives them to its counterpart there: the
// control of the same name in the places of the same names (a row's switch
// in the row of that item), else the control of the same kind at the same
// place and position, else the first of the same kind (one state's round
// button to the next one's). A counterpart that cannot take them yet
// (disabled while the Model works) gets them at a later arrive(); meanwhile
// they wait on the content itself, where a key presses nothing and Tab goes
// on into the page, as long as nobody moves them and the content is still
// shown. Once the page has settled (the work that disabled the counterpart
// is over) and it still cannot take them, they go to the nearest control
// before it that can. A control marked as discarding work (KeyboardFocus.h)
// is never a counterpart.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLayout;
class QWidget;

namespace velmora {

// For a page that builds rows anew in a layout it keeps: dropLater() empties
// the layout, hiding its widgets now and deleting them once the event loop
// is back (a button of theirs may be what is calling), and showNow() shows
// the widgets put in it at once rather than on the next event-loop turn, so
// arrive() finds them.
void dropLater(QLayout& layout);
void showNow(QLayout& layout);

class KeptKeys {
public:
    void leave(const QWidget& content);
    // `settled`: the page does no work that could enable the counterpart later.
    void arrive(QWidget& content, bool settled = false);

private:
    [[nodiscard]] QWidget* counterpart(const QWidget& content) const;

    QPointer<QWidget> m_held;
    QString m_name;
    QStringList m_place;  // the names of its named ancestors inside the content, nearest first
    QByteArray m_kind;
    int m_position = 0;  // among the controls of its kind at its place
    bool m_waiting = false;
    // Where the keys wait, once they wait.
    QPointer<QWidget> m_parked;
    bool m_parkedYet = false;
};

} // namespace velmora
