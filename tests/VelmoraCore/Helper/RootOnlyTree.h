// RootOnlyTree.h: a throw-away folder that only root controls, for socket tests.
//
// The app trusts the helper's socket only when the socket and every folder
// above it are root's alone, which the temporary folder (world-writable) can
// never be. This fixture makes its folder under /run instead and removes it
// afterwards. It skips the test when not root or when /run is not root's.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velmora::test {

class RootOnlyTree : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string path(const std::filesystem::path& relative) const { return (m_root / relative).string(); }

    std::filesystem::path m_root;
};

} // namespace velmora::test
