// ThrowawayTree.h: what the file-system tests share.
//
// ThrowawayTree gives each test a fresh folder under the temporary folder,
// canonical (the temporary folder may be reached through a link), and
// removes it afterwards, even where a test made parts of it unreadable.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace velmora::test {

namespace fs = std::filesystem;

class ThrowawayTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file (creating its folders) and returns its path.
    std::string write(const fs::path& relative, std::string_view content = "x");
    std::string path(const fs::path& relative) const { return (m_root / relative).string(); }

    fs::path m_root;
};

[[nodiscard]] bool runningAsRoot();

// Runs body in a forked child that first drops to uid and gid 65534; answers
// the child's exit status (body's return value), or -1 when it died.
[[nodiscard]] int runAsNobody(const std::function<int()>& body);

[[nodiscard]] std::string readWholeFile(const fs::path& path);

} // namespace velmora::test
