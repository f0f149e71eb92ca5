// KeptKeys.h: the keys kept on their control while a page builds its content anew.
//
// A page that replaces its content on a change of the Model would drop the
// keys with the control that held them, and Qt would hand them along the Tab
// chain, out of the page. Before the old content goes, leave() notes the
// control inside it that holds its window's keys (a dialog may hold the
// keys of the application meanwhile); once the new content is shown,
// arrive() gives them to its counterpart there: the control of the same
// name, else, where there is none of that name, the first of the same kind
// (one state's round button to the next one's). A counterpart that cannot take them
// yet (disabled while the Model is busy) gets them at a later arrive(), as
// long as the window's keys stayed where Qt put them and the content is
// still shown. A control marked as discarding work (KeyboardFocus.h) is
// never a counterpart.
#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>

class QWidget;

namespace velmora {

class KeptKeys {
public:
    void leave(const QWidget& content);
    void arrive(const QWidget& content);

private:
    QString m_name;
    QByteArray m_kind;
    bool m_waiting = false;
    // Where Qt put the keys while no counterpart could take them.
    QPointer<QWidget> m_parked;
    bool m_parkedYet = false;
};

} // namespace velmora
