// KeyboardFocus.h: how the keys behave across the app's windows.
//
// The main window makes one KeyboardFocus; it watches every widget of the
// application until it ends:
// - Enter and Return press the button that holds the keys, as Space does,
//   whatever its kind (push, filled, pill, round or symbol button). Check
//   boxes stay Space's alone, as the ticks in the painted lists do.
// - A widget that takes the keys other than by a click is scrolled into
//   view in every scroll area around it, the innermost first; a widget on a
//   list row brings its row into view.
// - A scroll area that holds the keys itself (its arrows scroll it) wears
//   the style's focus frame.
//
// The keys never come by themselves to a control marked with
// markDiscardsWork(). When the control holding them is disabled or hidden,
// Qt hands them on along the Tab chain, through the window's
// focusNextPrevChild() as for Tab itself; the window then calls
// passDiscardingControls(), which sends keys that landed on such a control
// back along the chain to the nearest control that can take them and
// discards nothing. This holds in a window that is not active too (a dialog
// has just gone), where the keys come back later to where they were left.
// Tab and Shift+Tab still reach a marked control.
#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace velmora {

// Marks a control that drops what the user has found or chosen (a folder of
// the duplicate search, a search under way).
void markDiscardsWork(QWidget* control);
[[nodiscard]] bool discardsWork(const QWidget* control);
// Where the keys of `window` rest on a control that discards work, they go
// back along the Tab chain to the nearest one that does not.
void passDiscardingControls(QWidget& window);

class KeyboardFocus : public QObject {
public:
    explicit KeyboardFocus(QObject* parent = nullptr);
    KeyboardFocus(const KeyboardFocus&) = delete;
    KeyboardFocus& operator=(const KeyboardFocus&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void focusChanged(QWidget* now);

    QPointer<QFocusFrame> m_frame;
};

} // namespace velmora
