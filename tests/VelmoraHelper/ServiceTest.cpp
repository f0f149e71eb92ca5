// The service's replies for the store's outcomes: nothing on success, a
// SystemError's wire text, or a plain sentence for any other failure.
#include "Platform/Uuid.h"
#include "Platform/FileInfo.h"
#include "Safety/EntryMark.h"
#include "Service.h"
#include "Support/ThrowawayTree.h"
#include "System/SystemError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <new>
#include <string_view>
#include <vector>
#include <memory>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A binary list whose top dictionary names an identifier and holds an array
// of `count` references to one shared one-letter text: a few bytes each in
// the file, a whole value each once read.
std::string sharedObjectList(std::uint32_t count) {
    std::string bytes = "bplist00";
    std::vector<std::uint32_t> offsets;
    // Objects are numbered from 0 in the order of these calls, and the references inside the
    // dictionary and the array rely on it: moving a call means renumbering them.
    const auto object = [&](std::string_view encoded) {
        offsets.push_back(static_cast<std::uint32_t>(bytes.size()));
        bytes += encoded;
    };
    object(std::string("\xD2\x01\x02\x03\x04", 5));                  // {1: 3, 2: 4}
    // The third byte is the length of the text, 0x12 for 18 characters, and must change with it.
    // The text is joined with + because a C right after \x12 would be read as part of the hex
    // escape.
    object(std::string("\x5F\x10\x12", 3) + "CFBundleIdentifier");      // 1
    object("\x51x");                                                     // 2
    object(std::string("\x5F\x10\x13", 3) + "com.example.hostile");     // 3
    std::string array = "\xAF\x12";                                      // 4: [5, 5, ...]
    // The count goes out as four bytes, highest first: 3'999'000 is 0x003D0518, so 00 3D 05 18.
    for (int shift = 24; shift >= 0; shift -= 8) array += static_cast<char>((count >> shift) & 0xFF);
    // One byte for each reference, which must agree with the reference size given in the trailer.
    array.append(count, '\x05');
    object(array);
    object("\x51" "a");                                               // 5
    // Taken before the offsets are appended, because the trailer has to say where their table
    // starts.
    const auto table = static_cast<std::uint64_t>(bytes.size());
    for (const std::uint32_t offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((offset >> shift) & 0xFF);
    const auto big = [&](std::uint64_t value) {
        for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
    };
    // The trailer is 32 bytes: these six, two sizes and three 64-bit numbers. Readers find it by
    // counting back from the end, so nothing may follow it.
    bytes.append(6, '\0');
    bytes += '\x04';  // offset size
    bytes += '\x01';  // reference size
    big(offsets.size());
    big(0);  // the top object
    big(table);
    return bytes;
}

// Runs a real store and service inside the throwaway tree. The service is built on the store, so
// the store is declared first and destroyed last.
class ServiceReplies : public test::ThrowawayTree {
protected:
    void SetUp() override {
        ThrowawayTree::SetUp();
        ::umask(077);
        fs::create_directories(path("Library/Application Support"));
        fs::create_directories(path("Library/Caches/com.example.tool"));
        // The root is the throwaway folder and the user is whoever runs the tests. The command
        // runner starts nothing and answers with a default RunResult.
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
        // The file has to go first, since a folder cannot be created over it. Its parent must
        // exist already: create_directory makes one level only and throws otherwise.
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
    // The caller names the item by path, device, inode and mark, all read just before, and no
    // value means success.
    EXPECT_EQ(m_service->quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "r"),
              std::nullopt);

    const HistoryReply history = m_service->history();
    EXPECT_FALSE(history.error);
    ASSERT_TRUE(history.records);
    const auto records = nlohmann::json::parse(*history.records);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["phase"], "done");
    // Searched in the raw text, because parsing would turn the escaped slashes back into plain
    // ones.
    EXPECT_NE(history.records->find("\\/Library\\/Caches"), std::string::npos) << "slashes are escaped";
    EXPECT_TRUE(records[0]["date"].is_number()) << "dates are seconds since 2001";
}

TEST_F(ServiceReplies, StoreFailuresTravelAsWireTextAndOthersAsSentences) {
    EXPECT_EQ(m_service->quarantine(path("Library/Caches/com.example.absent"), 1, 2, EntryMark{}, "r"),
              SystemError::refused(Refusal::missing()).wire());
    EXPECT_EQ(m_service->restore("E621E1F8-C36C-495A-93FC-0C247A3E6E5"), SystemError::notRestorable().wire());
    // A freshly made identifier is well formed but belongs to no record, and purge answers it just
    // as restore does.
    EXPECT_EQ(m_service->purge(Uuid::random().text()), SystemError::notRestorable().wire());

    breakJournal();
    const auto item = path("Library/Caches/com.example.tool");
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);
    const auto failure = m_service->quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "r");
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

// What an app's Info.plist costs the helper to read is bounded: of a binary
// list only the identifier is built, however often its objects are shared,
// and a list that would build more values than the reader's bound is not
// read, so the app is refused as one whose identity cannot be told.
TEST_F(ServiceReplies, AnInfoPlistCostsNoMoreThanItsBound) {
    struct Case {
        const char* rule;
        std::string plist;
        std::optional<std::string> reply;
    };
    const std::string refused = SystemError::refused(Refusal::suspiciousPath()).wire();
    // The identifier stands before the long array and is well formed, so the refusal comes from
    // the number of values. The 200'000 elements take 1.4 million bytes, far less than the shared
    // list that is accepted.
    std::string manyValues = R"(<?xml version="1.0"?><plist><dict><key>CFBundleIdentifier</key>)"
                             R"(<string>com.example.many</string><key>x</key><array>)";
    for (int i = 0; i < 200'000; ++i) manyValues += "<true/>";
    manyValues += "</array></dict></plist>";
    const Case cases[] = {
        {"ordinaryList", R"(<?xml version="1.0"?><plist><dict><key>CFBundleIdentifier</key>)"
                         R"(<string>com.example.plain</string></dict></plist>)",
         std::nullopt},
        {"oneObjectSharedMillionsOfTimes", sharedObjectList(3'999'000), std::nullopt},
        {"manyValuesWrittenOut", manyValues, refused},
    };
    for (const Case& c : cases) {
        const std::string bundle = path(std::string("Applications/") + c.rule + ".app");
        fs::create_directories(bundle + "/Contents");
        // The temporary stream closes here, so the whole list is on disk before the service reads
        // it.
        std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary) << c.plist;
        // The shared list comes to 3'999'122 bytes: 3'999'000 references and 122 bytes for
        // everything else.
        ASSERT_LE(c.plist.size(), 3'999'999u) << c.rule;
        // Read only after Contents has been added, so the mark describes the bundle as the service
        // will find it.
        const auto info = fileInfo(bundle);
        ASSERT_TRUE(info) << c.rule;
        EXPECT_EQ(m_service->quarantine(bundle, info->identity.device, info->identity.inode, markOf(*info), "r"),
                  c.reply)
            << c.rule;
        // A bundle still stands exactly when there was a reply: a refusal leaves it in place, a
        // success moves it away.
        EXPECT_EQ(fs::exists(bundle), c.reply.has_value()) << c.rule;
    }
}

TEST_F(ServiceReplies, RunningOutOfMemoryIsAnErrorOfItsOwnNotTheLibrarysText) {
    // The store's clock is where the seam is: every operation below asks it first.
    auto starved = std::make_shared<bool>(false);
    // A second store on the same root, with a clock that throws once the shared flag is set. The
    // flag starts false, so building the store and the service cannot fail on it.
    SystemStore store(m_root.string(), ::geteuid(),
                      [](const std::string&, const std::vector<std::string>&) { return RunResult{}; },
                      [starved] {
                          if (*starved) throw std::bad_alloc();
                          return systemNow();
                      });
    Service service(store);
    const std::string item = path("Library/Caches/com.example.tool");
    const auto info = fileInfo(item);
    ASSERT_TRUE(info);
    *starved = true;
    const std::string sentence = "Pomocníkovi došla paměť, zkus to prosím znovu.";
    // Both calls finish, in this order, before the loop body runs for the first time.
    for (const auto& reply : {service.quarantine(item, info->identity.device, info->identity.inode, markOf(*info), "r"),
                              service.purgeExpired()}) {
        ASSERT_TRUE(reply);
        EXPECT_EQ(SystemError::explanation(*reply), sentence) << *reply;
    }
    EXPECT_TRUE(fs::exists(item));
}

} // namespace
} // namespace velmora
