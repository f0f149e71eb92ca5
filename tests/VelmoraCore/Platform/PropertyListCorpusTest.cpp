// The corpus of valid lists in tests/data/plist/valid (written by
// make-corpus.py there), each read as its .expected file says.
//
// The expectations are what libplist 2.2, our earlier reader, gave for every
// list, checked against it file by file before it was dropped, but for four
// lists it read wrongly: in big-integers.{xml,bin} it gave values above
// INT64_MAX as their two's complement, in dates.bin it kept 32-bit seconds
// (2100 wrapped to 1932), and in fraction-before-2001.bin it added the
// fraction of a date before 2001 instead of subtracting it.
#include "Platform/PropertyList.h"
#include "Support/ThrowawayTree.h"
#include "VelmoraCore/Platform/PlistDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus() {
    std::vector<fs::path> lists;
    for (const auto& entry : fs::directory_iterator(VELMORA_TEST_DATA "/plist/valid"))
        if (entry.path().extension() == ".plist") lists.push_back(entry.path());
    std::ranges::sort(lists);
    return lists;
}

std::string listName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string name = info.param.stem().string();
    std::ranges::replace_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

class PropertyListCorpus : public ::testing::TestWithParam<fs::path> {};

TEST_P(PropertyListCorpus, ReadsAsExpected) {
    const auto value = parsePropertyList(test::readWholeFile(GetParam()));
    ASSERT_TRUE(value);
    fs::path expected = GetParam();
    expected.replace_extension(".expected");
    EXPECT_EQ(test::plistDump(*value), test::readWholeFile(expected));
}

INSTANTIATE_TEST_SUITE_P(Lists, PropertyListCorpus, ::testing::ValuesIn(corpus()), listName);

TEST(PropertyListCorpusFiles, AreAllThere) {
    EXPECT_GE(corpus().size(), 20u) << "a missing corpus would pass silently";
}

} // namespace
} // namespace velmora
