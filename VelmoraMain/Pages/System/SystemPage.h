// SystemPage.h: the system section: the helper's state, the system items
// and what the helper holds in its quarantine.
//
// The page keeps nothing of its own: it shows the model and redraws in
// refresh(). It never changes a system item itself; removing, switching a
// daemon and deleting for good store a SystemAction and raise the model's
// confirmation flag, and only restoring asks the model directly. When shown
// it refreshes the inventory once; when the app becomes active again with a
// changed helper state, it refreshes again.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"

#include <string>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmora {

class Model;
class Notices;
struct SystemItem;
struct LogRecord;

class SystemPage : public Page {
    Q_OBJECT
public:
    explicit SystemPage(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] static QWidget* make(Model& model, QWidget* parent) { return new SystemPage(model, parent); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void rebuildBanner();
    void rebuildList();
    void updateEnabled();
    void becameActive();
    [[nodiscard]] QWidget* itemRow(const SystemItem& item);
    [[nodiscard]] QWidget* recordRow(const LogRecord& record);
    void removeSelected();

    Model& m_model;
    QWidget* m_banner;
    QHBoxLayout* m_bannerRow;
    QAbstractButton* m_reload;
    QWidget* m_spinner;
    QAbstractButton* m_remove;
    QVBoxLayout* m_list;
    std::vector<std::pair<QCheckBox*, std::string>> m_checks;
    std::vector<QAbstractButton*> m_daemonButtons;
    // The rows and the banner are built anew; the keys stay on their control.
    KeptKeys m_keys;
    bool m_shown = false;
};

} // namespace velmora
