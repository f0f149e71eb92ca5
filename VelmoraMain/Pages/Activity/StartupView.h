// StartupView.h: the login items page: what starts by itself, by owner.
//
// Three sections, always in the order "Tvoje", "Systémové (po přihlášení)",
// "Systémové (na pozadí)" and always with their headings, list the model's
// `startup` items of each scope in the model's order. Only items that may
// be switched (canToggle) get a switch: "Zapnout" switches on at once,
// "Vypnout…" hands the item to the disable dialog through `disabling` and
// `confirmDisable`; while an item's switch is under way its row offers none,
// only a disabled "Zapíná se…" or "Vypíná se…"; the keys wait on the page
// meanwhile and come back to the row's switch. Every time the page is shown
// it reloads the items. The settings button opens the user's agents folder
// in the file manager, or says in the banner that nothing here can.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"

class QVBoxLayout;

namespace velmora {

class Model;

class StartupView : public Page {
    Q_OBJECT
public:
    explicit StartupView(Model& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    Model& m_model;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    KeptKeys m_keys;
};

} // namespace velmora
