// ProtectionView.h: the protection page, "Ochrana".
//
// Lists, read-only and in monospaced type, every place the user-side guard
// never lets the app touch: PathGuard::protectedPaths() of the model's guard,
// so the home entries follow the model's home (the sandbox's in the self-
// test). The never-delete list is not part of it. Nothing here acts.
#pragma once

#include "Controls/Page.h"

namespace velmora {

class CardList;
class Model;

class ProtectionView : public Page {
    Q_OBJECT
public:
    explicit ProtectionView(Model& model, QWidget* parent = nullptr);

    [[nodiscard]] CardList& list() const { return *m_list; }

private:
    CardList* m_list;
};

} // namespace velmora
