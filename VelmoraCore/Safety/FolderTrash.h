// FolderTrash.h: a plain folder that serves as the Trash (the self-test's).
//
// Each item goes in under a fresh UUID, a hyphen and its own name, so items
// of the same name from different folders never collide. The move is one
// exclusive rename that never replaces anything and moves a symbolic link
// as the link; any failure throws SafetyError::system("koš") and leaves the
// item where it was.
#pragma once

#include "Safety/Trashing.h"

#include <string>

namespace velmora {

class FolderTrash final : public Trashing {
public:
    explicit FolderTrash(std::string root) : m_root(std::move(root)) {}

    [[nodiscard]] const std::string& root() const { return m_root; }
    [[nodiscard]] std::string trash(const std::string& path) const override;

private:
    std::string m_root;
};

} // namespace velmora
