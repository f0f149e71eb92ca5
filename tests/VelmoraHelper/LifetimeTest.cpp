#include "Lifetime.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class LifetimeRules : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        m_executable = write("bin/VelmoraHelper", "program");
    }

    Lifetime make(std::chrono::milliseconds idleLimit = 120s) {
        return Lifetime(m_executable, idleLimit, [this] { return m_now; });
    }

    std::string m_executable;
    Lifetime::Instant m_now{std::chrono::hours(1000)};
};

TEST_F(LifetimeRules, EndsOnlyWhenIdleLongerThanTheLimit) {
    Lifetime life = make();
    EXPECT_FALSE(life.tick());
    m_now += 120s;
    EXPECT_FALSE(life.tick()) << "exactly the limit is not more than it";
    m_now += 1ms;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, AnOpenConnectionKeepsItAliveAndClosingRestartsTheClock) {
    Lifetime life = make();
    life.connectionOpened();
    life.connectionOpened();
    m_now += 1h;
    EXPECT_FALSE(life.tick());
    life.connectionClosed();
    m_now += 1h;
    EXPECT_FALSE(life.tick()) << "one of two connections is still open";
    life.connectionClosed();
    m_now += 120s;
    EXPECT_FALSE(life.tick()) << "idle only since the last one closed";
    m_now += 1s;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, TheIdleLimitIsInjected) {
    Lifetime life = make(300ms);
    m_now += 300ms;
    EXPECT_FALSE(life.tick());
    m_now += 1ms;
    EXPECT_TRUE(life.tick());
}

TEST_F(LifetimeRules, AReplacedOrMissingExecutableEndsItEvenWhileBusy) {
    struct Case {
        const char* rule;
        std::function<void(const std::string&)> change;
        bool changed;
    };
    const Case cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"rewritten in place keeps its identity", [](const std::string& p) { std::ofstream(p) << "new bytes"; }, false},
        {"replaced by a rename",
         [](const std::string& p) {
             std::ofstream(p + ".new") << "program";
             fs::rename(p + ".new", p);
         },
         true},
        {"deleted", [](const std::string& p) { fs::remove(p); }, true},
    };
    for (const Case& c : cases) {
        m_executable = write(std::string("bin/") + c.rule, "program");
        Lifetime life = make();
        life.connectionOpened();
        c.change(m_executable);
        EXPECT_EQ(life.executableChanged(), c.changed) << c.rule;
        EXPECT_EQ(life.tick(), c.changed) << c.rule;
    }
}

TEST_F(LifetimeRules, AnExecutableThatCouldNotBeIdentifiedCountsAsReplaced) {
    EXPECT_TRUE(Lifetime("", 120s).executableChanged());
    EXPECT_TRUE(Lifetime(path("never-there"), 120s).tick());
}

} // namespace
} // namespace velmora
