// The core's folders stand in floors; a file includes only its own folder and
// folders on lower floors (VelmoraCore/README.md gives the order). This test
// reads every source file of the core and lists each include that goes up or
// sideways, so a violation names its file and line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> kFloors = {
    {"Support", 0}, {"Platform", 1}, {"Files", 2},    {"Startup", 2}, {"Safety", 3},
    {"System", 4},  {"Helper", 5},   {"Apps", 5},     {"Scanners", 6}, {"Updates", 6},
};

TEST(Floors, NoIncludeGoesUpOrSideways) {
    const fs::path core = fs::path(VELMORA_SOURCE_DIR) / "VelmoraCore";
    const std::regex include(R"re(^\s*#\s*include\s*"(\w+)/)re");
    std::vector<std::string> violations;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(core)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), core);
        const std::string folder = relative.begin()->string();
        if (!kFloors.contains(folder)) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[1];
            if (target == folder || !kFloors.contains(target)) continue;
            if (kFloors.at(target) >= kFloors.at(folder))
                violations.push_back(relative.string() + ":" + std::to_string(number) + " includes " + target);
        }
    }
    EXPECT_GT(files, 100u) << "the core's sources were not found under " << core;
    EXPECT_TRUE(violations.empty()) << ::testing::PrintToString(violations);
}

} // namespace
} // namespace velmora
