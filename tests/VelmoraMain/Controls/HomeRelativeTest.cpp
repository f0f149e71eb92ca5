// The home folder becomes "~" only as a leading whole-component prefix.
#include "Controls/HomeRelative.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// One path with its home folder and the text expected for it; the rule names the case.
struct HomeCase {
    const char* path;
    const char* home;
    const char* shown;
    const char* rule;
    // GoogleTest prints a failing parameter through this operator, so the report names the rule
    // instead of dumping the struct's bytes.
    friend std::ostream& operator<<(std::ostream& out, const HomeCase& c) { return out << c.rule; }
};

class HomeRelative : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeRelative, ReplacesOnlyALeadingWholePrefix) {
    const HomeCase& c = GetParam();
    // toStdString() gives UTF-8, so the case with "Škola" is compared byte for byte with its
    // literal.
    EXPECT_EQ(homeRelative(c.path, c.home).toStdString(), c.shown) << c.rule;
}

// "/home/alice/x" begins with the letters of "/home/al", but an "i" follows instead of a slash, so
// it stays whole. With "/" as home, every absolute path would otherwise start with "~". The rules
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, HomeRelative,
                         ::testing::Values(HomeCase{"/home/al/x", "/home/al", "~/x", "insideHome"},
                                           HomeCase{"/home/al", "/home/al", "~", "homeItself"},
                                           HomeCase{"/home/alice/x", "/home/al", "/home/alice/x", "noPartialComponent"},
                                           HomeCase{"/srv/home/al/x", "/home/al", "/srv/home/al/x", "onlyLeading"},
                                           HomeCase{"/home/al/a/home/al/b", "/home/al", "~/a/home/al/b",
                                                    "onlyTheFirstOccurrence"},
                                           HomeCase{"/home/al/x", "/home/al/", "~/x", "trailingSlashInHome"},
                                           HomeCase{"/etc/x", "/", "/etc/x", "rootHomeLeavesPaths"},
                                           HomeCase{"/home/al/Škola", "/home/al", "~/Škola", "nonAsciiKept"}),
                         [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
