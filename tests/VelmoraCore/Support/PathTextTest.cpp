/*
 * Checks path handling that works on text: prefix comparison, splitting into components, and
 * taking a name, extension or parent from a path. The paths are plain literals, and the tests
 * create no files for them. Two tables drive the prefix and name rules, and a separate test covers
 * splitting.
 */
#include "Support/PathText.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct PrefixCase {
    const char* path;
    const char* prefix;
    bool inside;
    const char* rule;
    // GoogleTest uses this operator to print a parameter, so a failing row shows its rule instead
    // of raw bytes.
    friend std::ostream& operator<<(std::ostream& out, const PrefixCase& c) { return out << c.rule; }
};

class HasPathPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(HasPathPrefix, ComparesWholeComponents) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(hasPathPrefix(c.path, c.prefix), c.inside) << c.rule;
}

// Comparison goes by component: "/a/bc" gives a and bc, "/a/b" gives a and b, and bc differs from
// b although the text starts the same. The byte escapes spell é once as a single code point and
// once as e plus a combining accent; both must match.
INSTANTIATE_TEST_SUITE_P(Rules, HasPathPrefix, ::testing::Values(
    PrefixCase{"/Users/Ann/Caches", "/users/ann", true, "case folds"},
    PrefixCase{"/users/ann", "/Users/Ann/Caches", false, "prefix longer than path"},
    PrefixCase{"/a/bc", "/a/b", false, "no partial component"},
    PrefixCase{"//a///b/", "/a/b", true, "extra slashes ignored"},
    PrefixCase{"/a/b", "/a/b", true, "equal paths"},
    PrefixCase{"/Cafe\xCC\x81/x", "/Caf\xC3\xA9", true, "NFD equals NFC"},
    PrefixCase{"/Caf\xC3\xA9", "/CAFE\xCC\x81", true, "NFD prefix, upper case"},
    PrefixCase{"/Cafe/x", "/Caf\xC3\xA9", false, "a lost accent is another name"},
    PrefixCase{"/a/b", "/a/b/", true, "trailing slash on the prefix"},
    PrefixCase{"/a/b.app", "/a/b", false, "no partial component with an extension"},
    PrefixCase{"/\xC3\x89T\xC3\x89", "/\xC3\xA9t\xC3\xA9", true, "non-ASCII case folds"},
    PrefixCase{"/anything", "/", true, "root holds everything"},
    PrefixCase{"/", "/a", false, "root is inside nothing else"}));

TEST(PathComponents, DropsEmptyParts) {
    EXPECT_TRUE(pathComponents("/").empty());
    EXPECT_TRUE(pathComponents("").empty());
    // Leading, doubled and trailing slashes add no empty part, so "/a//b/" yields just a and b.
    EXPECT_EQ(pathComponents("/a//b/"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(pathComponents("rel/x"), (std::vector<std::string>{"rel", "x"}));
}

struct NameCase {
    const char* path;
    const char* extension;
    const char* last;
    const char* parent;
    friend std::ostream& operator<<(std::ostream& out, const NameCase& c) { return out << c.path; }
};

class PathNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PathNames, FollowFoundationRules) {
    const NameCase& c = GetParam();
    EXPECT_EQ(pathExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(lastPathComponent(c.path), c.last) << c.path;
    EXPECT_EQ(parentPath(c.path), c.parent) << c.path;
}

// A dot counts as the start of an extension only with text on both sides: ".bashrc" and "name."
// have none, and "archive.tar.gz" has just "gz". A trailing slash is dropped first, while the root
// is its own name and its own parent.
INSTANTIATE_TEST_SUITE_P(Rules, PathNames, ::testing::Values(
    NameCase{"/a/Old.photoslibrary", "photoslibrary", "Old.photoslibrary", "/a"},
    NameCase{"/a/archive.tar.gz", "gz", "archive.tar.gz", "/a"},
    NameCase{"/home/.bashrc", "", ".bashrc", "/home"},
    NameCase{"/x/name.", "", "name.", "/x"},
    NameCase{"/x/dir.app/", "app", "dir.app", "/x"},
    NameCase{"/top", "", "top", "/"},
    NameCase{"/", "", "/", "/"}));

} // namespace
} // namespace velmora
