// The app's home: $HOME when it is absolute, else the account's entry.
#include "Platform/UserHome.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace velmora {
namespace {

// Looks the account up by real user id, without a glance at $HOME. A missing entry and a null
// directory both come back as an empty string.
std::string accountHome() {
    const struct passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

struct HomeCase {
    const char* rule;
    const char* environment;  // null: $HOME unset
    bool takesEnvironment;
};

void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.rule; }

class ChooseHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(ChooseHome, TakesAnAbsoluteHomeElseTheAccounts) {
    const HomeCase& c = GetParam();
    // Without a home in the account's entry, the fallback cases would have nothing to be compared
    // with.
    ASSERT_FALSE(accountHome().empty());
    const auto home = chooseHome(c.environment);
    ASSERT_TRUE(home.has_value()) << home.error().message();
    // The conditional evaluates just the chosen branch, so the null environment of "unset" never
    // reaches std::string.
    EXPECT_EQ(*home, c.takesEnvironment ? std::string(c.environment) : accountHome());
}

// Each rule also becomes part of a test name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Environments, ChooseHome,
    ::testing::Values(HomeCase{"absolute", "/srv/test-home", true},
                      HomeCase{"absoluteEvenIfMissing", "/nonexistent/velmora-home", true},
                      HomeCase{"unset", nullptr, false}, HomeCase{"empty", "", false},
                      HomeCase{"relative", "home/user", false}, HomeCase{"tilde", "~", false}),
    [](const auto& info) { return std::string(info.param.rule); });

} // namespace
} // namespace velmora
