// The service's replies for the store's outcomes: nothing on success, a
// SystemError's wire text, or a plain sentence for any other failure.
#include "Platform/Uuid.h"
#include "Platform/FileInfo.h"
#include "Service.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class ServiceReplies : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        ::umask(077);
        fs::create_directories(path("Library/Application Support"));
        fs::create_directories(path("Library/Caches/com.example.tool"));
        m_store = std::make_unique<SystemStore>(
            m_root.string(), ::geteuid(), [](const std::string&, const std::vector<std::string>&) { return RunResult{}; },
            systemNow);
        m_service = std::make_unique<Service>(*m_store);
    }
    void TearDown() override {
        ::umask(022);
        ThrowawayTree::TearDown();
    }

    // The journal becomes unreadable and unwritable: a folder stands in its place.
    void breakJournal() {
        const std::string journal = path("Library/Application Support/Velmora System/operations.jsonl");
        fs::remove(journal);
        fs::create_directory(journal);
    }

    std::unique_ptr<SystemStore> m_store;
    std::unique_ptr<Service> m_service;
};

TEST_F(ServiceReplies, AQuarantineIsAnsweredWithNothingAndShowsInTheHistory) {
    EXPECT_EQ(m_service->version(), "4");
    const std::string item = path("Library/Caches/com.example.tool");
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);
    EXPECT_EQ(m_service->quarantine(item, info->identity.device, info->identity.inode, "r"), std::nullopt);

    const HistoryReply history = m_service->history();
    EXPECT_FALSE(history.error);
    ASSERT_TRUE(history.records);
    const auto records = nlohmann::json::parse(*history.records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["phase"], "done");
    EXPECT_NE(history.records->find("\\/Library\\/Caches"), std::string::npos) << "slashes are escaped";
    EXPECT_TRUE(records[0]["date"].is_number()) << "dates are seconds since 2001";
}

TEST_F(ServiceReplies, StoreFailuresTravelAsWireTextAndOthersAsSentences) {
    EXPECT_EQ(m_service->quarantine(path("Library/Caches/com.example.absent"), 1, 2, "r"),
              SystemError::refused(Refusal::missing()).wire());
    EXPECT_EQ(m_service->restore("E621E1F8-C36C-495A-93FC-0C247A3E6E5"), SystemError::notRestorable().wire());
    EXPECT_EQ(m_service->purge(Uuid::random().text()), SystemError::notRestorable().wire());

    breakJournal();
    const auto item = path("Library/Caches/com.example.tool");
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);
    const auto failure = m_service->quarantine(item, info->identity.device, info->identity.inode, "r");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
    EXPECT_EQ(SystemError::explanation(*failure), *failure) << "a journal failure is a plain sentence: " << *failure;
    EXPECT_TRUE(fs::exists(item)) << "nothing moved without its intent record";
}

TEST_F(ServiceReplies, AnUnreadableHistoryIsASentenceWithoutRecords) {
    breakJournal();
    const HistoryReply history = m_service->history();
    EXPECT_FALSE(history.records);
    ASSERT_TRUE(history.error);
    EXPECT_FALSE(history.error->empty());
    EXPECT_FALSE(history.error->starts_with("{")) << *history.error;
}

} // namespace
} // namespace velmora
