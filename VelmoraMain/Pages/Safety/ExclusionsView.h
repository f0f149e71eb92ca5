// ExclusionsView.h: the never-delete list page, "Výjimky".
//
// Shows `Model::exclusions` as last loaded, each path unchanged, with a
// button that takes the path off the list (Model::removeExclusion, which
// rewrites the file and builds the engine again, reloading the list).
// While the list's file cannot be used (`Model::exclusionsDamage`) it says
// what is wrong, in place of the banner that says it on the other pages and
// sends the user here, what that stops, and offers to set the file aside and
// start a new list (Model::setAsideExclusions).
// Paths are added from the cleaning page. Each press starts its own
// removal; nothing is queued or blocked. The page loads nothing when shown.
#pragma once

#include "Controls/Page.h"

#include <string>
#include <vector>

namespace velmora {

class CardList;
class Model;
class Notices;
class SymbolNote;

class ExclusionsView : public Page {
    Q_OBJECT
public:
    explicit ExclusionsView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] CardList& list() const { return *m_list; }

private:
    void refresh();
    void refreshDamage();

    Model& m_model;
    QWidget* m_damaged;
    Notices* m_notices;
    SymbolNote* m_damage;
    CardList* m_list;
    std::vector<std::string> m_shown;
    bool m_drawn = false;
};

} // namespace velmora
