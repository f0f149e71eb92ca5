// Property lists built to crash, hang or exhaust a reader: each must fail
// cleanly (or, where the list is sound, read as what it says).
#include "Platform/PropertyList.h"
#include "Support/ThrowawayTree.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <optional>

namespace velmora {
namespace {

// Appends the low `width` bytes of the value, highest first: 0x1234 in width 2 gives 12 34. Width
// 0 appends nothing, which the offsetSizeZero case relies on. The width must not exceed 8, as a
// shift by 64 bits or more is undefined.
void bigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string be(std::uint64_t value, std::size_t width) {
    std::string out;
    bigEndian(out, value, width);
    return out;
}

// A binary list of the given encoded objects, object 0 on top, with the
// trailer's fields open to tampering.
struct BinaryList {
    // The widths do not re-encode anything inside the objects: references there are already
    // written out by the caller, so `referenceWidth` has to match the width used in them unless a
    // mismatch is wanted.
    explicit BinaryList(std::vector<std::string> encoded, std::size_t offsetWidth = 4, std::size_t referenceWidth = 1)
        : objects(std::move(encoded)), offsetSize(offsetWidth), referenceSize(referenceWidth) {}

    std::vector<std::string> objects;
    std::size_t offsetSize;
    std::size_t referenceSize;
    // When empty, the trailer tells the true number of objects. A value set here changes only the
    // trailer; the offset table keeps one entry for each object.
    std::optional<std::uint64_t> count;
    std::uint64_t top = 0;
    std::optional<std::uint64_t> tableOffset;
    // Gets the true offsets just before they are written, so a case can bend one entry and leave
    // the objects where they are.
    std::function<void(std::vector<std::uint64_t>&)> tamperOffsets;

    // Lays out the magic, the objects, the offset table and a 32-byte trailer, in that order. For
    // the single object 09 with four-byte offsets, the object lies at 8, the table at 9 and the
    // trailer at 13, 45 bytes in all.
    std::string bytes() const {
        std::string out = "bplist00";
        std::vector<std::uint64_t> offsets;
        for (const std::string& object : objects) {
            offsets.push_back(out.size());
            out += object;
        }
        if (tamperOffsets) tamperOffsets(offsets);
        // Must be taken before the offsets are appended, while the end of the output is still the
        // end of the objects.
        const std::size_t table = out.size();
        for (const std::uint64_t offset : offsets) bigEndian(out, offset, offsetSize);
        // Six fill bytes, two width bytes and three eight-byte numbers make up the 32 bytes of the
        // trailer.
        out += std::string(6, '\0');
        out += static_cast<char>(offsetSize);
        out += static_cast<char>(referenceSize);
        bigEndian(out, count.value_or(objects.size()), 8);
        bigEndian(out, top, 8);
        bigEndian(out, tableOffset.value_or(table), 8);
        return out;
    }
};

// Each opening tag carries \"/>\" inside an attribute value, so a depth count that took it for the
// end of an empty element would see no nesting at all. At 22 bytes a level, 50,000 levels come to
// 1.1 MB.
TEST(PropertyListHostile, DeepTagsWhoseAttributesHoldTagEndsFailWithoutOverflowingTheStack) {
    const auto nested = [](std::size_t depth) {
        std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
        for (std::size_t i = 0; i < depth; ++i) text += "<array a=\"/>\">";
        for (std::size_t i = 0; i < depth; ++i) text += "</array>";
        return text + "</plist>";
    };
    const std::string hostile = nested(50'000);
    ASSERT_GT(hostile.size(), 1'000'000u);
    EXPECT_FALSE(parsePropertyList(hostile));

    // The same form at depth 3 must read, which shows that the long list is refused for its depth
    // and not for its attributes.
    const auto shallow = parsePropertyList(nested(3));
    ASSERT_TRUE(shallow && shallow->array());
    ASSERT_EQ(shallow->array()->size(), 1u);
    EXPECT_TRUE(shallow->array()->front().array()) << "attributes are no tags";
}

TEST(PropertyListHostile, AUtf16TextHoldingANulReadsAsThatText) {
    const std::string list = test::readWholeFile(VELMORA_TEST_DATA "/plist/hostile/utf16-nul.bin.plist");
    // Pins the size of the stored list, so that a damaged or replaced data file shows up here and
    // not as a puzzling parse result.
    ASSERT_EQ(list.size(), 72u);
    const auto value = parsePropertyList(list);
    ASSERT_TRUE(value && value->dictionary());
    // The explicit length 3 keeps the NUL in the expected string; built from the literal alone it
    // would end after the two bytes of U+017E.
    EXPECT_EQ(textValue(*value->dictionary(), "CFBundleIdentifier"), std::string("\xC5\xBE\0", 3));
}

// The list is held as a function, so the large ones are built only when their case runs and not
// when the suite is registered.
struct HostileCase {
    const char* rule;
    std::function<std::string()> bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the rule for a failed case;
// otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.rule; }

// The rule becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its suite.
std::string ruleName(const ::testing::TestParamInfo<HostileCase>& info) { return info.param.rule; }

class HostileBinaryList : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBinaryList, FailsCleanly) {
    EXPECT_FALSE(parsePropertyList(GetParam().bytes()));
}

// An array of `n` references to object 1.
std::string arrayOfSame(std::size_t n, std::size_t referenceSize) {
    // AF announces an array whose count follows as an integer, and 12 makes that integer four
    // bytes wide. With n = 400 and two-byte references the object takes 6 + 800 bytes.
    std::string array = "\xAF\x12" + be(n, 4);
    for (std::size_t i = 0; i < n; ++i) bigEndian(array, 1, referenceSize);
    return array;
}

// Many cases start from the single object 09, the value true, and spoil one field, so that only
// this field can cause the refusal. Others give lengths that overflow: 2^63 UTF-16 units doubled
// to bytes wraps to 0 in 64 bits, which would pass a bounds check made after the multiplication.
INSTANTIATE_TEST_SUITE_P(Rules, HostileBinaryList, ::testing::Values(
    HostileCase{"trailerCutShort", [] { return std::string("bplist00\x09", 9) + std::string(20, '\0'); }},
    HostileCase{"offsetSizeZero", [] { BinaryList l({"\x09"}); l.offsetSize = 0; return l.bytes(); }},
    HostileCase{"referenceSizeNine", [] { BinaryList l({"\x09"}); l.referenceSize = 9; return l.bytes(); }},
    HostileCase{"noObjects", [] { BinaryList l({"\x09"}); l.count = 0; return l.bytes(); }},
    HostileCase{"objectCountBeyondTheTable", [] { BinaryList l({"\x09"}); l.count = 1ull << 62; return l.bytes(); }},
    HostileCase{"topBeyondTheObjects", [] { BinaryList l({"\x09"}); l.top = 1; return l.bytes(); }},
    HostileCase{"tablePastTheTrailer", [] { BinaryList l({"\x09"}); l.tableOffset = ~0ull; return l.bytes(); }},
    HostileCase{"tableInsideTheMagic", [] { BinaryList l({"\x09"}); l.tableOffset = 2; return l.bytes(); }},
    HostileCase{"offsetIntoTheTable", [] {
        BinaryList l({"\x09"});
        // The only object lies at 8 and takes one byte, so 9 is the first byte of the offset
        // table.
        l.tamperOffsets = [](std::vector<std::uint64_t>& o) { o[0] = 9; };
        return l.bytes();
    }},
    HostileCase{"offsetIntoTheMagic", [] {
        BinaryList l({"\x09"});
        // The magic fills bytes 0 to 7, so no object can start at 3.
        l.tamperOffsets = [](std::vector<std::uint64_t>& o) { o[0] = 3; };
        return l.bytes();
    }},
    HostileCase{"referenceToAMissingObject", [] { return BinaryList({"\xA1\x07", "\x09"}).bytes(); }},
    HostileCase{"arrayCountBeyondTheBytes", [] { return BinaryList({"\xAF\x13" + be(~0ull >> 1, 8), "\x09"}).bytes(); }},
    HostileCase{"textLengthWrapsAround", [] { return BinaryList({"\x5F\x13" + be(~0ull, 8) + "abc"}).bytes(); }},
    HostileCase{"utf16LengthDoubledWrapsAround", [] { return BinaryList({"\x6F\x13" + be(1ull << 63, 8) + "ab"}).bytes(); }},
    HostileCase{"dataLengthBeyondTheBytes", [] { return BinaryList({"\x4F\x10\xFF" + std::string(10, 'x')}).bytes(); }},
    HostileCase{"lengthOfAnotherKind", [] { return BinaryList({"\x5F\x22" + std::string(8, 'x')}).bytes(); }},
    HostileCase{"loneHighSurrogate", [] { return BinaryList({std::string("\x62\xD8\x3D\x00\x61", 5)}).bytes(); }},
    HostileCase{"loneLowSurrogate", [] { return BinaryList({std::string("\x61\xDE\x00", 3)}).bytes(); }},
    HostileCase{"asciiTextThatIsNoUtf8", [] { return BinaryList({"\x52\xC3\x28"}).bytes(); }},
    HostileCase{"keyThatIsNoText", [] { return BinaryList({"\xD1\x01\x01", "\x10\x05"}).bytes(); }},
    HostileCase{"arrayHoldingItself", [] { return BinaryList({std::string("\xA1\x00", 2)}).bytes(); }},
    HostileCase{"dictionaryHoldingItsParent", [] {
        // The dictionary is object 1; its key is object 2 and its value is object 0, the array
        // that holds it. The cycle thus runs through two containers of different kinds.
        return BinaryList({"\xA1\x01", std::string("\xD1\x02\x00", 3), "\x51k"}).bytes();
    }},
    HostileCase{"sharedArraysExplode", [] {
        // 2^41 nodes from a few hundred bytes.
        std::vector<std::string> objects;
        // Objects 0 to 39 each name the next one twice, and object 40 is a plain true. Every level
        // doubles the count, so full expansion would reach 2^40 leaves although no object contains
        // itself.
        for (std::size_t i = 0; i < 40; ++i) objects.push_back(std::string("\xA2") + be(i + 1, 1) + be(i + 1, 1));
        objects.push_back("\x09");
        return BinaryList(objects).bytes();
    }},
    HostileCase{"sharedDataExplodes", [] {
        // 100 kB of data referenced 400 times: 40 MB from 101 kB.
        return BinaryList({arrayOfSame(400, 2), "\x4F\x12" + be(100'000, 4) + std::string(100'000, 'd')}, 4, 2).bytes();
    }},
    HostileCase{"sharedTextExplodes", [] {
        // The count is in UTF-16 units, so 50,000 of them fill the 100,000 bytes. Each unit is
        // U+6161, three bytes in UTF-8, so 400 copies would grow to 60 MB.
        return BinaryList({arrayOfSame(400, 2), "\x6F\x12" + be(50'000, 4) + std::string(100'000, 'a')}, 4, 2).bytes();
    }},
    HostileCase{"integerBeyond64Bits", [] { return BinaryList({"\x14" + be(1, 8) + be(0, 8)}).bytes(); }},
    HostileCase{"integerOf32Bytes", [] { return BinaryList({"\x15" + std::string(32, '\x01')}).bytes(); }},
    HostileCase{"integerCutShort", [] { return BinaryList({"\x13\x01\x02"}).bytes(); }},
    HostileCase{"realOfOneByte", [] { return BinaryList({"\x20\x01"}).bytes(); }},
    HostileCase{"nullObject", [] { return BinaryList({std::string(1, '\0')}).bytes(); }},
    HostileCase{"fillObject", [] { return BinaryList({"\x0F"}).bytes(); }},
    HostileCase{"uid", [] { return BinaryList({"\x80\x01"}).bytes(); }},
    HostileCase{"set", [] { return BinaryList({"\xC1\x01", "\x09"}).bytes(); }},
    HostileCase{"magicOnly", [] { return std::string("bplist00"); }}), ruleName);

// A suite of its own, so that a rule such as integerBeyond64Bits can appear for both formats
// without the test names colliding.
class HostileXmlList : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileXmlList, FailsCleanly) {
    EXPECT_FALSE(parsePropertyList(GetParam().bytes()));
}

std::string plist(const std::string& body) { return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>"; }

// The numeric cases sit just past the limits: 18446744073709551616 is 2^64, and
// -9223372036854775809 is one below INT64_MIN. Among the dates, 1900 divides by 100 but not by
// 400, so it has no 29 February.
INSTANTIATE_TEST_SUITE_P(Rules, HostileXmlList, ::testing::Values(
    HostileCase{"entitiesThatMultiply", [] {
        // Each entity names the one before it ten times, so a9 would expand to 10^9 copies of
        // \"lol\", about 3 GB, from a text of well under a kilobyte.
        std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a0 \"lol\">";
        for (int i = 1; i < 10; ++i)
            dtd += fmt::format("<!ENTITY a{} \"&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};&a{};\">", i, i - 1, i - 1,
                               i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1, i - 1);
        return dtd + "]><plist><string>&a9;</string></plist>";
    }},
    HostileCase{"anEntityNeverUsed", [] {
        // The value itself is sound and never names the entity, so the refusal has to come from
        // the declaration alone.
        return std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"b\">]><plist><true/></plist>");
    }},
    HostileCase{"externalEntity", [] {
        return std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<plist><string>&x;</string></plist>");
    }},
    HostileCase{"externalParameterEntity", [] {
        // A parameter entity is expanded within the DTD, before the body is reached; the body is a
        // plain true, so nothing there can be the cause of the refusal.
        return std::string("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY % x SYSTEM \"file:///etc/passwd\"> %x;]>"
                           "<plist><true/></plist>");
    }},
    HostileCase{"deepDictionaries", [] {
        std::string body;
        // Each dictionary is the value of key k in the one around it, and all are closed again, so
        // the list is well formed and only its depth stands against it.
        for (int i = 0; i < 50'000; ++i) body += "<dict><key>k</key>";
        body += "<true/>";
        for (int i = 0; i < 50'000; ++i) body += "</dict>";
        return plist(body);
    }},
    HostileCase{"unclosed", [] { return std::string("<plist><dict><key>recent-apps</key><array>"); }},
    HostileCase{"noPlistAround", [] { return std::string("<dict/>"); }},
    HostileCase{"emptyPlist", [] { return plist(""); }},
    HostileCase{"twoValues", [] { return plist("<true/><false/>"); }},
    HostileCase{"textBesideValues", [] { return plist("<array>text<true/></array>"); }},
    HostileCase{"keyWithoutValue", [] { return plist("<dict><key>a</key></dict>"); }},
    HostileCase{"valueWithoutKey", [] { return plist("<dict><string>x</string></dict>"); }},
    HostileCase{"twoKeysInARow", [] { return plist("<dict><key>a</key><key>b</key><true/></dict>"); }},
    HostileCase{"keyInAnArray", [] { return plist("<array><key>a</key></array>"); }},
    HostileCase{"unknownElement", [] { return plist("<foo/>"); }},
    HostileCase{"contentInTrue", [] { return plist("<true>x</true>"); }},
    HostileCase{"elementInsideText", [] { return plist("<string>a<b/>c</string>"); }},
    HostileCase{"plistInsidePlist", [] { return plist("<array><plist/></array>"); }},
    HostileCase{"integerWithTrailingText", [] { return plist("<integer>12abc</integer>"); }},
    HostileCase{"integerBeyond64Bits", [] { return plist("<integer>18446744073709551616</integer>"); }},
    HostileCase{"integerBelowInt64", [] { return plist("<integer>-9223372036854775809</integer>"); }},
    HostileCase{"emptyInteger", [] { return plist("<integer/>"); }},
    HostileCase{"realWithComma", [] { return plist("<real>1,5</real>"); }},
    HostileCase{"dateWithoutSeconds", [] { return plist("<date>2024-05-01T10:00Z</date>"); }},
    HostileCase{"dateOfFebruary30", [] { return plist("<date>2024-02-30T10:00:00Z</date>"); }},
    HostileCase{"dateWithATenDigitYear", [] { return plist("<date>1000000000-01-01T00:00:00Z</date>"); }},
    HostileCase{"dateWithAnOffset", [] { return plist("<date>2024-05-01T10:00:00+02:00</date>"); }},
    HostileCase{"dateOfFebruary29InACommonCentury", [] { return plist("<date>1900-02-29T00:00:00Z</date>"); }},
    HostileCase{"dateWithAnEmptyFraction", [] { return plist("<date>2024-05-01T10:00:00.Z</date>"); }},
    HostileCase{"dataOutsideBase64", [] { return plist("<data>!!!!</data>"); }},
    HostileCase{"dataAfterPadding", [] { return plist("<data>YQ==YQ==</data>"); }},
    HostileCase{"notXml", [] { return std::string("\x00\x01\x02garbage", 10); }}), ruleName);

// An XML list in UTF-16 whose string holds `units` between two ASCII letters.
std::string utf16List(std::u16string_view units, std::endian order, bool byteOrderMark) {
    // The declaration names UTF-16 without a byte order, so a reader must learn the order from the
    // mark or, where there is none, from the first bytes.
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist><string>a";
    text += units;
    text += u"b</string></plist>";
    // Inserted as a unit before the split into bytes, so the mark takes the same order as the
    // text: FE FF for big endian, FF FE for little.
    if (byteOrderMark) text.insert(text.begin(), u'\uFEFF');
    std::string out;
    for (const char16_t unit : text) {
        // U+017E, for example, splits into 01 and 7E, written in that order for big endian and
        // reversed for little.
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        out += order == std::endian::big ? std::string{high, low} : std::string{low, high};
    }
    return out;
}

struct Utf16Case {
    const char* rule;
    std::u16string units;
    std::optional<std::string> text;  // what the string reads as; nothing when the list is refused
    friend std::ostream& operator<<(std::ostream& out, const Utf16Case& c) { return out << c.rule; }
};

class Utf16XmlList : public ::testing::TestWithParam<Utf16Case> {};

// A surrogate without its partner is refused in either byte order, with or
// without a byte-order mark, as the binary reader refuses it; a pair is one scalar.
TEST_P(Utf16XmlList, ReadsPairsAndRefusesLoneSurrogates) {
    const Utf16Case& c = GetParam();
    for (const std::endian order : {std::endian::big, std::endian::little}) {
        for (const bool mark : {true, false}) {
            const auto value = parsePropertyList(utf16List(c.units, order, mark));
            const std::string form = fmt::format("{} endian, {} mark", order == std::endian::big ? "big" : "little",
                                                 mark ? "with" : "without");
            if (!c.text) {
                EXPECT_FALSE(value) << form;
                continue;
            }
            ASSERT_TRUE(value && value->text()) << form;
            // The letters on both sides show that decoding resumed at the right unit: a pair that
            // consumed too much or too little would spoil the b.
            EXPECT_EQ(*value->text(), "a" + *c.text + "b") << form;
        }
    }
}

// D83D and DE00 combine to U+1F600, four bytes in UTF-8. The literal after D800 is split because A
// is a hex digit and would otherwise join the escape. Where a case ends in a high surrogate, the b
// that utf16List adds is the unit that follows it.
INSTANTIATE_TEST_SUITE_P(Rules, Utf16XmlList, ::testing::Values(
    Utf16Case{"pairIsOneScalar", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
    Utf16Case{"plainCharacters", u"\u017E\u00E1", "\xC5\xBE\xC3\xA1"},
    Utf16Case{"highBeforeALetter", u"\xD800" u"A", std::nullopt},
    Utf16Case{"highestHighBeforeText", u"\xDBFF", std::nullopt},
    Utf16Case{"twoHighsThenALow", u"\xD83D\xD83D\xDE00", std::nullopt},
    Utf16Case{"lowAlone", u"\xDE00", std::nullopt},
    Utf16Case{"lowBeforeHigh", u"\xDE00\xD83D", std::nullopt}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.rule); });

// The accepted counterparts of the refused binary cases, so that a reader which grew too strict
// would fail here.
TEST(PropertyListHostile, SoundEdgesOfTheBinaryFormatRead) {
    // A 16-byte integer with an upper half of zero is 2^64 - 1 here: too large for a signed 64-bit
    // value, hence read through largeInteger.
    const auto nonNegative = parsePropertyList(BinaryList({"\x14" + be(0, 8) + be(~0ull, 8)}).bytes());
    ASSERT_TRUE(nonNegative && nonNegative->largeInteger());
    EXPECT_EQ(*nonNegative->largeInteger(), ~0ull);

    // The upper half is all ones and the lower half is 2^64 - 2, which together are -2; that fits
    // 64 signed bits, so it comes back as an ordinary integer.
    const auto negative = parsePropertyList(BinaryList({"\x14" + be(~0ull, 8) + be(~0ull - 1, 8)}).bytes());
    ASSERT_TRUE(negative && negative->integer());
    EXPECT_EQ(*negative->integer(), -2) << "sign-extended to 128 bits";

    const auto pair = parsePropertyList(BinaryList({std::string("\x62\xD8\x3D\xDE\x00", 5)}).bytes());
    ASSERT_TRUE(pair && pair->text());
    EXPECT_EQ(*pair->text(), "\xF0\x9F\x98\x80") << "a surrogate pair is one scalar";

    // Both key references name object 1, with objects 2 and 3 as their values, so k is first 1 and
    // then 2.
    const auto later = parsePropertyList(BinaryList({"\xD2\x01\x01\x02\x03", "\x51k", "\x10\x01", "\x10\x02"}).bytes());
    ASSERT_TRUE(later && later->dictionary());
    EXPECT_EQ(*later->dictionary()->at("k").integer(), 2) << "a later equal key replaces an earlier one";

    // A date is the double the format stores, whatever it is: a list holding
    // an odd one is still read (the writer refuses to write such a date back).
    for (const std::uint64_t bits : {std::bit_cast<std::uint64_t>(1e30), std::uint64_t{0x7FF8000000000000}}) {
        const auto odd = parsePropertyList(BinaryList({"\x33" + be(bits, 8)}).bytes());
        ASSERT_TRUE(odd && odd->date()) << bits;
        // Compared as bits because one of the two values is a NaN, which never equals itself as a
        // double.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(odd->date()->seconds), bits);
    }

    // Shared children within the bound: 400 references to 1 kB of data.
    const auto shared = parsePropertyList(BinaryList({arrayOfSame(400, 2), "\x4F\x11" + be(1000, 2) + std::string(1000, 'd')}, 4, 2).bytes());
    // The expanded data comes to 400 kB, a hundredth of the 40 MB that sharedDataExplodes asks
    // for, so sharing as such is not refused.
    ASSERT_TRUE(shared && shared->array());
    EXPECT_EQ(shared->array()->size(), 400u);
}

// {"Label": "com.example.d", "Other": object 4}, with `rest` as objects 4 and
// on; references are two bytes wide.
std::string labelBeside(const std::vector<std::string>& rest) {
    // The dictionary lists its key references 1 and 3 first, then the value references 2 and 4.
    // The first element of `rest` therefore becomes object 4, and `rest` must not be empty. The
    // literal after 5D is split because the c would be read as another hex digit.
    BinaryList list({"\xD2" + be(1, 2) + be(3, 2) + be(2, 2) + be(4, 2), "\x55Label", "\x5D" "com.example.d",
                     "\x55Other"}, 4, 2);
    list.objects.insert(list.objects.end(), rest.begin(), rest.end());
    return list.bytes();
}

// Arrays from object `first` on, each holding the next, the last holding object `end`.
std::vector<std::string> arrayChain(std::size_t first, std::size_t length, std::size_t end) {
    std::vector<std::string> chain;
    // With first = 4, length = 3 and end = 7 the references are 5, 6 and 7. The numbers hold only
    // if the caller places the chain exactly at object `first`.
    for (std::size_t i = 0; i < length; ++i) chain.push_back("\xA1" + be(i + 1 < length ? first + i + 1 : end, 2));
    return chain;
}

class DamageBesideTheKey : public ::testing::TestWithParam<HostileCase> {};

// Reading one key builds nothing else, yet a list damaged anywhere is no
// list: the one-key read refuses whatever the whole read refuses for damage.
TEST_P(DamageBesideTheKey, RefusesTheOneKeyReadAsTheWholeRead) {
    const std::string list = GetParam().bytes();
    // The whole read must refuse the list too; otherwise the case would not show damage, and the
    // check on the one-key read would prove nothing.
    EXPECT_FALSE(parsePropertyList(list));
    EXPECT_FALSE(parsePropertyList(list, "Label"));
}

INSTANTIATE_TEST_SUITE_P(Rules, DamageBesideTheKey, ::testing::Values(
    HostileCase{"loneHighSurrogate", [] { return labelBeside({std::string("\x61\xD8\x00", 3)}); }},
    HostileCase{"loneLowSurrogate", [] { return labelBeside({std::string("\x61\xDE\x00", 3)}); }},
    HostileCase{"asciiTextThatIsNoUtf8", [] { return labelBeside({"\x52\xC3\x28"}); }},
    HostileCase{"loneSurrogateInANestedArray", [] {
        // The array is object 4 and points to object 5, the damaged text, so the damage lies one
        // level below the value beside the key.
        return labelBeside({"\xA1" + be(5, 2), std::string("\x61\xD8\x00", 3)});
    }},
    HostileCase{"nestedKeyThatIsNoText", [] { return labelBeside({"\xD1" + be(5, 2) + be(5, 2), "\x10\x05"}); }},
    HostileCase{"referenceToAMissingObject", [] { return labelBeside({"\xA1" + be(9, 2)}); }},
    HostileCase{"arrayHoldingItself", [] { return labelBeside({"\xA1" + be(4, 2)}); }},
    HostileCase{"arrayHoldingTheTop", [] { return labelBeside({"\xA1" + be(0, 2)}); }},
    HostileCase{"integerBeyond64Bits", [] { return labelBeside({"\x14" + be(1, 8) + be(0, 8)}); }},
    HostileCase{"dataLengthBeyondTheBytes", [] { return labelBeside({"\x4F\x10\xFF" + std::string(10, 'x')}); }},
    HostileCase{"nullObject", [] { return labelBeside({std::string(1, '\0')}); }},
    HostileCase{"uid", [] { return labelBeside({"\x80\x01"}); }},
    HostileCase{"nestedTooDeep", [] {
        // The arrays take objects 4 up to 3 + kMaxPlistDepth, and the true added next is the
        // object the last one names. With the top dictionary around them that makes kMaxPlistDepth
        // + 1 nested containers.
        std::vector<std::string> rest = arrayChain(4, kMaxPlistDepth, 4 + kMaxPlistDepth);
        rest.push_back("\x09");
        return labelBeside(rest);
    }},
    HostileCase{"sharedChainTooDeepWhereReferencedAgain", [] {
        // Other = [A, B]: A a chain of 300 arrays, B 300 more arrays ending in
        // A. Checked once from Other, A is still too deep below B.
        constexpr std::size_t kHalf = 300;
        // Object 4 is Other itself, so A takes objects 5 to 304, B 305 to 604, and the leaf is
        // 605. The way through B passes 600 chained arrays, while A reached directly passes only
        // 300.
        const std::size_t a = 5, b = a + kHalf, leaf = b + kHalf;
        std::vector<std::string> rest{"\xA2" + be(a, 2) + be(b, 2)};
        // The order of the pushes has to match the numbers above: A, then B, then the leaf.
        // Swapping them would leave the references pointing at other objects.
        for (std::string& link : arrayChain(a, kHalf, leaf)) rest.push_back(std::move(link));
        for (std::string& link : arrayChain(b, kHalf, a)) rest.push_back(std::move(link));
        rest.push_back("\x09");
        return labelBeside(rest);
    }}), ruleName);

} // namespace
} // namespace velmora
