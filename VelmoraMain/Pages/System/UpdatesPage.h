// UpdatesPage.h: which installed applications have a newer version, and
// one way per application to finish the update elsewhere.
//
// It never downloads or installs anything and starts no check on its own:
// only its button runs Model::checkUpdates(). Each row offers at most one
// action (the App Store page, a Homebrew command copied to the clipboard,
// or the application itself); the instruction that follows an action is
// page-local and starts empty whenever the page is built.
#pragma once

#include "Controls/KeptKeys.h"
#include "Controls/Page.h"
#include "Updates/AppUpdate.h"

#include <QUrl>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace velmora {

class Model;

class UpdatesPage : public Page {
    Q_OBJECT
public:
    enum class Action { none, appStore, copyCommand, openApp };

    explicit UpdatesPage(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] static QWidget* make(Model& model, QWidget* parent) { return new UpdatesPage(model, parent); }

    // The one action a row offers.
    [[nodiscard]] static Action actionFor(const AppUpdate& update);
    // The App Store product page of a store item; nothing for an id that cannot name one.
    [[nodiscard]] static std::optional<QUrl> appStoreUrl(std::int64_t storeId);
    // The command copied for a cask, or nothing for a token that is no plain name.
    [[nodiscard]] static std::optional<QString> brewCommand(const std::string& token);

private:
    void refresh();
    void rebuildList();
    [[nodiscard]] QWidget* row(const AppUpdate& update);
    void act(const AppUpdate& update, Action action);

    Model& m_model;
    QAbstractButton* m_check;
    QWidget* m_spinner;
    QLabel* m_summary;
    QLabel* m_opened;
    QVBoxLayout* m_list;
    KeptKeys m_keys;
};

} // namespace velmora
