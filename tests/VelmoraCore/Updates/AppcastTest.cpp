/*
 * Checks the reading of Sparkle appcasts in two stages: Appcast::parse turns bytes into items, or
 * nothing when the XML is unacceptable, and Appcast::offered picks the one item to offer for a
 * given system version. The AppcastRead tests and the encoding table look at the first stage, with
 * malformed, huge and entity-laden input among them. The AppcastOffer tests mostly go through both
 * stages by way of the offer helper. An item's fields are compared in the order build, shown
 * version, minimum system, maximum system, channel.
 */
#include "Updates/Appcast.h"
#include "Support/ThrowawayTree.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Item = Appcast::Item;
using Offer = Appcast::Offer;

// The prefix is a parameter so that a test can bind the same namespace to another name.
std::string feed(const std::string& items, const std::string& prefix = "sparkle") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:" + prefix +
           "=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">\n<channel><title>Feed</title>\n" + items +
           "</channel></rss>\n";
}

// A feed that does not parse is reported as a failure here. Otherwise a typo in a test's XML would
// return nullopt and pass for "nothing to offer".
std::optional<Offer> offer(const std::string& items, std::string_view os = "15.0.0") {
    const auto parsed = Appcast::parse(feed(items));
    if (!parsed) ADD_FAILURE() << "the feed does not parse";
    return parsed ? Appcast::offered(*parsed, os) : std::nullopt;
}

TEST(AppcastRead, TakesVersionsFromTheEnclosureOrFromElements) {
    // The first item has its versions as enclosure attributes, the second as child elements. Line
    // breaks, tabs and spaces around element text are trimmed, so the padded 421 and 13.0 come out
    // bare. Fields that are absent read as empty strings.
    const auto items = Appcast::parse(feed(
        R"(<item><title>4.2</title><enclosure url="https://example.com/a.zip" sparkle:version="420" sparkle:shortVersionString="4.2"/></item>
           <item><sparkle:version>
                 421 </sparkle:version><sparkle:shortVersionString>	4.2.1
           </sparkle:shortVersionString><sparkle:minimumSystemVersion> 13.0 </sparkle:minimumSystemVersion>
           <sparkle:maximumSystemVersion>16</sparkle:maximumSystemVersion><sparkle:channel>beta</sparkle:channel></item>)"));

    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (std::vector<Item>{{"420", "4.2", "", "", ""}, {"421", "4.2.1", "13.0", "16", "beta"}}));
}

// Document order decides, not the kind of source: in the first item the enclosure's 2 follows the
// element's 1 and wins, in the second the element's 4 follows the enclosure's 3. The shown version
// 3.0 survives because nothing later sets it. Everything inside sparkle:deltas is ignored, so 99,
// 98 and 9.9 appear nowhere.
TEST(AppcastRead, LaterValueWinsAndDeltasNeverOverwrite) {
    const auto items = Appcast::parse(feed(
        R"(<item><sparkle:version>1</sparkle:version><enclosure sparkle:version="2"/>
             <sparkle:deltas><enclosure sparkle:version="99" sparkle:shortVersionString="9.9"/>
               <sparkle:version>98</sparkle:version></sparkle:deltas></item>
           <item><enclosure sparkle:version="3" sparkle:shortVersionString="3.0"/><sparkle:version>4</sparkle:version></item>)"));

    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (std::vector<Item>{{"2", "", "", "", ""}, {"4", "3.0", "", "", ""}}));
}

TEST(AppcastRead, DropsWhatIsNotAVersionedItem) {
    // Build 50 stands outside an item, the second item has no version, 9 is CDATA and so leaves
    // the build empty, and 11 has a foreign prefix. Item 10 stays, since only its shown version is
    // lost to CDATA.
    const auto items = Appcast::parse(feed(
        R"(<sparkle:version>50</sparkle:version>
           <item><title>no version</title><enclosure url="https://example.com/x.zip"/></item>
           <item><sparkle:version>7</sparkle:version><item><sparkle:version>8</sparkle:version></item></item>
           <item><sparkle:version><![CDATA[9]]></sparkle:version></item>
           <item><sparkle:version>10</sparkle:version><sparkle:shortVersionString><![CDATA[1.0]]></sparkle:shortVersionString></item>
           <item><other:version xmlns:other="x">11</other:version></item>)"));

    ASSERT_TRUE(items);
    // The open item 7 is replaced by 8, whose end closes it; a value in CDATA reads as empty.
    EXPECT_EQ(*items, (std::vector<Item>{{"8", "", "", "", ""}, {"10", "", "", "", ""}}));
}

TEST(AppcastRead, FailsOnBytesThatAreNotWellFormed) {
    // In turn: no bytes, plain text, a closing tag that does not match, elements left open, and a
    // UTF-16 byte order mark followed by single-byte text. A partly read feed must not return the
    // items seen so far.
    for (const std::string& bytes : {std::string(), std::string("not xml"), feed("<item><sparkle:version>1</item>"),
                                     std::string("<rss><item>"), std::string("\xFF\xFE<rss/>garbage")}) {
        EXPECT_EQ(Appcast::parse(bytes), std::nullopt) << bytes;
    }
}

// Each level refers ten times to the one below, so &l10; would expand to 10^10 copies of the l0
// text. The parser has to give up instead of expanding it.
TEST(AppcastRead, RefusesAnEntityBomb) {
    std::string doctype = "<!DOCTYPE rss [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int level = 1; level <= 10; ++level) {
        doctype += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) doctype += "&l" + std::to_string(level - 1) + ";";
        doctype += "\">";
    }
    doctype += "]>";

    EXPECT_EQ(Appcast::parse(doctype + "<rss><item><sparkle:version>&l10;</sparkle:version></item></rss>"),
              std::nullopt);
}

class AppcastFiles : public test::ThrowawayTree {};

// Tries both ways to pull in a file: a general entity used in the version text and a parameter
// entity used inside the DOCTYPE.
TEST_F(AppcastFiles, NeverLoadsAnExternalEntity) {
    const std::string secret = write("secret.txt", "77");
    const std::string bytes = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file://" + secret +
                              "\"><!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]>"
                              "<rss><item><sparkle:version>1&x;</sparkle:version></item></rss>";

    const auto items = Appcast::parse(bytes);
    // Refusing the document and reading it without the entity are both accepted; what matters is
    // that the file's 77 never reaches a build.
    if (items) {
        for (const Item& item : *items) EXPECT_EQ(item.build.find("77"), std::string::npos);
    }
}

struct EncodingCase {
    // Also serves as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores only.
    const char* rule;
    const char* encoding;  // as declared
    const char* czech;     // "Žluťoučký kůň" in that encoding, or other bytes
    // False means that parse must return nullopt for the whole feed, not merely garble the text.
    bool readable;
};

void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.rule; }

class DeclaredEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(DeclaredEncoding, ReadsSingleByteEncodingsOnly) {
    const EncodingCase& c = GetParam();
    const std::string czech = c.czech;
    // The Czech text goes into an element and an attribute, while the declaration and the markup
    // stay ASCII. That markup is why an encoding that moves the ASCII letters cannot be read here.
    const std::string bytes = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding +
                              "\"?>\n<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                              "<channel><item><title>" + czech + "</title>"
                              "<enclosure sparkle:version=\"120\" sparkle:shortVersionString=\"2.0 " + czech +
                              "\"/></item></channel></rss>";

    const auto items = Appcast::parse(bytes);
    if (!c.readable) {
        EXPECT_EQ(items, std::nullopt);
        return;
    }
    ASSERT_TRUE(items);
    // Whatever the declared encoding was, the result is UTF-8: Ž arrives as the single byte 8E in
    // windows-1250 or AE in ISO-8859-2 and leaves as C5 BD.
    EXPECT_EQ(*items, (std::vector<Item>{{"120", "2.0 \xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88", "", "", ""}}));
}

// Windows-1250 and ISO-8859-2 place Ž and ť differently, and Latin-1 has neither.
INSTANTIATE_TEST_SUITE_P(Feeds, DeclaredEncoding, ::testing::Values(
    EncodingCase{"windows1250", "windows-1250", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2", true},
    EncodingCase{"iso88592", "ISO-8859-2", "\xAElu\xBBou\xE8k\xFD k\xF9\xF2", true},
    EncodingCase{"nameInAnyCaseOrAlias", "latin2", "\xAElu\xBBou\xE8k\xFD k\xF9\xF2", true},
    EncodingCase{"byteTheEncodingLeavesUnassigned", "ISO-8859-3", "\xA5", false},
    EncodingCase{"multiByteEncoding", "Shift_JIS", "Zlutoucky", false},
    EncodingCase{"singleByteButNotAscii", "IBM037", "Zlutoucky", false},
    EncodingCase{"unknownEncoding", "x-velmora-none", "Zlutoucky", false}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.rule); });

TEST(AppcastRead, SurvivesHugeAndDeeplyNestedInput) {
    std::string deep;
    for (int i = 0; i < 200'000; ++i) deep += "<a>";
    // The 200,000 open elements are never closed, so nullopt is the right result; the point is to
    // reach it without exhausting the stack.
    EXPECT_EQ(Appcast::parse("<rss>" + deep), std::nullopt);

    std::string many;
    for (int i = 0; i < 20'000; ++i) many += "<item><sparkle:version>" + std::to_string(i) + "</sparkle:version></item>";
    const auto items = Appcast::parse(feed(many));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 20'000u);
    // Builds run from 0 to 19999 and compare as numbers. An item without a shown version offers
    // its build in that place, hence 19999 twice.
    EXPECT_EQ(Appcast::offered(*items, "15.0.0"), (Offer{"19999", "19999"}));
}

TEST(AppcastOffer, SkipsChannelsAndChoosesTheGreatestBuild) {
    // Build 200 is greater but belongs to a channel, so 150 is offered.
    EXPECT_EQ(offer(R"(<item><sparkle:version>200</sparkle:version><sparkle:channel>beta</sparkle:channel></item>
                       <item><enclosure sparkle:version="150" sparkle:shortVersionString="1.5"/></item>)"),
              (Offer{"150", "1.5"}));
    // 120 beats 119.5 by its first part, and 1.0beta is no version, so it cannot compete.
    EXPECT_EQ(offer(R"(<item><sparkle:version>119.5</sparkle:version></item>
                       <item><sparkle:version>120</sparkle:version></item>
                       <item><sparkle:version>1.0beta</sparkle:version></item>)"),
              (Offer{"120", "120"}));
    // 5 and 5.0 compare as equal, and on a tie the earlier item stays.
    EXPECT_EQ(offer(R"(<item><enclosure sparkle:version="5" sparkle:shortVersionString="first"/></item>
                       <item><enclosure sparkle:version="5.0" sparkle:shortVersionString="second"/></item>)"),
              (Offer{"5", "first"}));
}

TEST(AppcastOffer, KeepsOnlyItemsForThisSystem) {
    // The builds fall from 30 to 26 and only the last fits 15.0.0. An item whose limits were
    // wrongly ignored would therefore win and show up in the result.
    const std::string items = R"(
        <item><sparkle:version>30</sparkle:version><sparkle:minimumSystemVersion>16.0</sparkle:minimumSystemVersion></item>
        <item><sparkle:version>29</sparkle:version><sparkle:minimumSystemVersion>fifteen</sparkle:minimumSystemVersion></item>
        <item><sparkle:version>28</sparkle:version><sparkle:maximumSystemVersion>14.9</sparkle:maximumSystemVersion></item>
        <item><sparkle:version>27</sparkle:version><sparkle:maximumSystemVersion>15.x</sparkle:maximumSystemVersion></item>
        <item><sparkle:version>26</sparkle:version><sparkle:minimumSystemVersion>15</sparkle:minimumSystemVersion>
              <sparkle:maximumSystemVersion>15.0</sparkle:maximumSystemVersion></item>)";

    // For 15.0.0, item 30 needs 16.0 and item 28 ends at 14.9, while 29 and 27 have limits that
    // are no versions. Item 26 fits exactly, because 15, 15.0 and 15.0.0 are equal and both limits
    // are inclusive.
    EXPECT_EQ(offer(items), (Offer{"26", "26"}));
    EXPECT_EQ(offer(items, "16.0"), (Offer{"30", "30"}));
    // A limit that is no version counts only when it is the system's own text.
    EXPECT_EQ(offer(items, "fifteen"), (Offer{"29", "29"}));
}

TEST(AppcastOffer, OffersNothingWithoutAUsableItem) {
    EXPECT_EQ(offer("<item><title>1.0</title></item>"), std::nullopt);
    // The item has a version and parses, but v2 cannot be compared, so it is not offered.
    EXPECT_EQ(offer("<item><sparkle:version>v2</sparkle:version></item>"), std::nullopt);
    // The su prefix is bound to the same namespace, yet its items are not recognised: the prefix
    // sparkle itself counts. The feed still parses, which sets this apart from a malformed one.
    const auto otherPrefix = Appcast::parse(feed(R"(<item><su:version>3</su:version><enclosure su:version="3"/></item>)", "su"));
    ASSERT_TRUE(otherPrefix);
    EXPECT_EQ(Appcast::offered(*otherPrefix, "15.0.0"), std::nullopt);
}

} // namespace
} // namespace velmora
