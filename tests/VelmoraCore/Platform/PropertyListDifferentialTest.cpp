// The libplist reader we replaced, against ours, on every list of the corpus.
#include "Platform/PropertyList.h"
#include "VelmoraCore/Platform/PlistDump.h"

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace velmora {
namespace {

// Only the root is owned this way: plist_free releases a node with its children, so the items met
// during conversion are borrowed and must not be freed one by one.
struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistTree = std::unique_ptr<void, PlistFree>;

// Strings, keys, data and iterators that libplist hands out are released with free().
struct CFree {
    void operator()(void* memory) const { std::free(memory); }
};
template <typename T>
using Malloced = std::unique_ptr<T, CFree>;

// Declared ahead because containers convert their items through it, and it calls the container
// functions in turn.
bool convert(plist_t node, PlistValue& out);

// Leaves `out` untouched on failure: entries gather in a local dictionary that is moved over only
// once every item has converted.
bool convertDictionary(plist_t node, PlistValue& out) {
    PlistValue::Dictionary dictionary;
    plist_dict_iter rawIter = nullptr;
    plist_dict_new_iter(node, &rawIter);
    if (rawIter == nullptr) return false;
    const Malloced<void> iter(rawIter);
    for (;;) {
        char* rawKey = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, rawIter, &rawKey, &item);
        // Owned before the end check, so the key is released on each way out of the round: the
        // break, the failed return and the normal end.
        const Malloced<char> key(rawKey);
        if (item == nullptr) break;
        // The subscript creates the entry first and convert fills it in place, which saves a copy
        // of a nested value.
        if (rawKey == nullptr || !convert(item, dictionary[std::string(rawKey)])) return false;
    }
    out.value = std::move(dictionary);
    return true;
}

// The array gets its full size up front, so each item converts straight into its slot; a node
// without items gives an empty array.
bool convertArray(plist_t node, PlistValue& out) {
    PlistValue::Array array(plist_array_get_size(node));
    for (std::uint32_t i = 0; i < array.size(); ++i)
        if (!convert(plist_array_get_item(node, i), array[i])) return false;
    out.value = std::move(array);
    return true;
}

bool convert(plist_t node, PlistValue& out) {
    // Covers a list libplist could not parse as well, since libplistReading passes its root on
    // unchecked.
    if (node == nullptr) return false;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        out.value = flag != 0;
        return true;
    }
    case PLIST_UINT: {
        std::uint64_t number = 0;
        plist_get_uint_val(node, &number);
        // Keeps the 64 bits as they are, so a number above INT64_MAX turns negative:
        // 18446744073709551615 becomes -1. The big-integers entries in kDeliberate rest on this.
        out.value = static_cast<std::int64_t>(number);
        return true;
    }
    case PLIST_REAL: {
        double number = 0;
        plist_get_real_val(node, &number);
        out.value = number;
        return true;
    }
    case PLIST_STRING: {
        char* raw = nullptr;
        plist_get_string_val(node, &raw);
        const Malloced<char> text(raw);
        if (raw == nullptr) return false;
        out.value = std::string(raw);
        return true;
    }
    case PLIST_DATE: {
        // Seconds and microseconds since 1 January 2001, as the formats store them.
        std::int32_t seconds = 0, micros = 0;
        plist_get_date_val(node, &seconds, &micros);
        // Any 32-bit count of seconds lies well inside the clock's span.
        out.value = *dateFromReferenceSeconds(seconds) + std::chrono::microseconds(micros);
        return true;
    }
    case PLIST_DATA: {
        char* raw = nullptr;
        std::uint64_t length = 0;
        plist_get_data_val(node, &raw, &length);
        const Malloced<char> bytes(raw);
        // A null pointer with length 0 is empty data and gives an empty range below; with any
        // other length it is a failure.
        if (raw == nullptr && length != 0) return false;
        const auto* begin = reinterpret_cast<const std::uint8_t*>(raw);
        out.value = PlistValue::Data(begin, begin + length);
        return true;
    }
    case PLIST_ARRAY:
        return convertArray(node, out);
    case PLIST_DICT:
        return convertDictionary(node, out);
    default:  // keys stand only inside dictionaries; keyed-archiver UIDs are no plain values
        return false;
    }
}


// The root stays null when parsing fails, and the result is then empty. The tree is freed on
// return, which is fine because convert copies text and data out of it.
std::optional<PlistValue> libplistReading(const std::string& bytes) {
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const PlistTree tree(root);
    std::optional<PlistValue> value(std::in_place);
    if (!convert(root, *value)) return std::nullopt;
    return value;
}

// Lists libplist read wrongly; ours must read them differently.
const std::map<std::string, std::string> kDeliberate{
    {"big-integers.xml.plist", "above INT64_MAX libplist gives the two's complement"},
    {"big-integers.bin.plist", "above INT64_MAX libplist gives the two's complement"},
    {"dates.bin.plist", "libplist keeps 32-bit seconds: 2100 wraps to 1932"},
    {"fraction-before-2001.bin.plist", "libplist adds the fraction of a negative date instead of subtracting it"},
};

// Both readers must accept each list before their dumps are compared. Lists named in kDeliberate
// must differ, so an entry fails the test once the two readers agree on it.
TEST(PropertyListDifferential, OursReadsTheCorpusAsLibplistDid) {
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_TEST_DATA "/plist/valid")) {
        if (entry.path().extension() != ".plist") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        const auto theirs = libplistReading(bytes.str());
        const auto ours = parsePropertyList(bytes.str());
        ASSERT_TRUE(theirs) << entry.path();
        ASSERT_TRUE(ours) << entry.path();
        if (const auto deliberate = kDeliberate.find(entry.path().filename()); deliberate != kDeliberate.end())
            EXPECT_NE(test::plistDump(*ours), test::plistDump(*theirs)) << deliberate->second;
        else
            EXPECT_EQ(test::plistDump(*ours), test::plistDump(*theirs)) << entry.path();
    }
    // With no lists found the loop would compare nothing and pass, so at least 21 must have been
    // seen.
    EXPECT_GT(files, 20u);
}

} // namespace
} // namespace velmora
