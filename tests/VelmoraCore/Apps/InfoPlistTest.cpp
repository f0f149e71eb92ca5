/*
 * Checks that infoPlist() reads a bundle's Contents/Info.plist alike from XML and from binary, and
 * answers nothing when that file is missing, damaged, too large, no dictionary or no regular file.
 * The tests work in a ThrowawayTree, where they put bytes, a link, a folder or a FIFO at
 * plistPath() and then call infoPlist() on bundle(). kXml and kBinary hold one dictionary in two
 * encodings, so a value changed in one has to change in the other.
 */
#include "Apps/InfoPlist.h"

#include "Support/ThrowawayTree.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// {"CFBundleIdentifier": "com.example.Žluť", "CFBundleVersion": "42", "Count": 7, "Negative": -3,
//  "Ratio": 1.5, "Flag": true, "When": 2025-03-01T08:15:00Z, "Blob": <00 01 ff>, "List": ["a", {"k": false}]}
const std::string kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>Blob</key>
	<data>AAH/</data>
	<key>CFBundleIdentifier</key>
	<string>com.example.Žluť</string>
	<key>CFBundleVersion</key>
	<string>42</string>
	<key>Count</key>
	<integer>7</integer>
	<key>Flag</key>
	<true/>
	<key>List</key>
	<array>
		<string>a</string>
		<dict>
			<key>k</key>
			<false/>
		</dict>
	</array>
	<key>Negative</key>
	<integer>-3</integer>
	<key>Ratio</key>
	<real>1.5</real>
	<key>When</key>
	<date>2025-03-01T08:15:00Z</date>
</dict>
</plist>
)";

// The same dictionary in the binary format (its non-ASCII text stored as UTF-16).
const std::string kBinary(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd9\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x14\x15\x16"
    "\x54\x42\x6c\x6f\x62\x5f\x10\x12\x43\x46\x42\x75\x6e\x64\x6c\x65\x49\x64\x65\x6e\x74\x69\x66\x69\x65\x72\x5f"
    "\x10\x0f\x43\x46\x42\x75\x6e\x64\x6c\x65\x56\x65\x72\x73\x69\x6f\x6e\x55\x43\x6f\x75\x6e\x74\x54\x46\x6c\x61"
    "\x67\x54\x4c\x69\x73\x74\x58\x4e\x65\x67\x61\x74\x69\x76\x65\x55\x52\x61\x74\x69\x6f\x54\x57\x68\x65\x6e\x43"
    "\x00\x01\xff\x6f\x10\x10\x00\x63\x00\x6f\x00\x6d\x00\x2e\x00\x65\x00\x78\x00\x61\x00\x6d\x00\x70\x00\x6c\x00"
    "\x65\x00\x2e\x01\x7d\x00\x6c\x00\x75\x01\x65\x52\x34\x32\x10\x07\x09\xa2\x10\x11\x51\x61\xd1\x12\x13\x51\x6b"
    "\x08\x13\xff\xff\xff\xff\xff\xff\xff\xfd\x23\x3f\xf8\x00\x00\x00\x00\x00\x00\x33\x41\xc6\xb9\x7c\xc2\x00\x00"
    "\x00\x08\x1b\x20\x35\x47\x4d\x52\x57\x60\x66\x6b\x6f\x92\x95\x97\x98\x9b\x9d\xa0\xa2\xa3\xac\xb5\x00\x00\x00"
    "\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x17\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\xbe",
    245);

class InfoPlistTest : public test::ThrowawayTree {
protected:
    std::string bundle() const { return path("Some.app"); }
    std::string plistPath() const { return path("Some.app/Contents/Info.plist"); }
    // Writes the same file that plistPath() names; a second call replaces the bytes of the first,
    // which lets one test go through several contents.
    void plant(std::string_view bytes) { write("Some.app/Contents/Info.plist", bytes); }
};

TEST_F(InfoPlistTest, ReadsXmlAndBinaryAlike) {
    plant(kXml);
    const auto xml = infoPlist(bundle());
    ASSERT_TRUE(xml);
    plant(kBinary);
    const auto binary = infoPlist(bundle());
    ASSERT_TRUE(binary);
    // The whole dictionaries are compared here, so the single values checked below on the binary
    // reading stand for the XML reading too.
    EXPECT_EQ(*xml, *binary);

    const PlistDictionary& info = *binary;
    // The escapes are the UTF-8 bytes of Ž (C5 BD) and ť (C5 A5); the binary file holds them as
    // UTF-16, so this covers the conversion as well.
    EXPECT_EQ(textValue(info, "CFBundleIdentifier"), "com.example.\xC5\xBDlu\xC5\xA5");
    EXPECT_EQ(textValue(info, "CFBundleVersion"), "42");
    EXPECT_EQ(textValue(info, "Count"), std::nullopt) << "an integer is no text";
    EXPECT_EQ(*info.at("Count").integer(), 7);
    EXPECT_EQ(*info.at("Negative").integer(), -3);
    EXPECT_EQ(*info.at("Ratio").real(), 1.5);
    EXPECT_EQ(*info.at("Flag").boolean(), true);
    // Dates count seconds from 2001-01-01: 8825 days of 86,400 seconds make 762,480,000, and 08:15
    // adds 29,700.
    EXPECT_EQ(info.at("When").date()->seconds, 762'509'700) << "2025-03-01T08:15:00Z";
    EXPECT_EQ(*info.at("Blob").data(), (PlistValue::Data{0x00, 0x01, 0xff}));
    const PlistValue::Array& list = *info.at("List").array();
    // The size has to be certain before list[0] and list[1] are touched.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(*list[0].text(), "a");
    EXPECT_EQ(*list[1].dictionary()->at("k").boolean(), false);
}

TEST_F(InfoPlistTest, GivesNothingForAnythingButADictionaryFile) {
    EXPECT_FALSE(infoPlist(bundle())) << "no bundle";
    fs::create_directories(path("Some.app/Contents"));
    EXPECT_FALSE(infoPlist(bundle())) << "no Info.plist";
    // The first two are cut short: the XML loses its closing tags, the binary the trailer at its
    // end that a reader starts from. The last two are well-formed lists, but their top value is an
    // array or a string.
    for (const std::string& bytes :
         {kXml.substr(0, kXml.size() / 2), kBinary.substr(0, 200), std::string("garbage"), std::string(),
          std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>"),
          std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string></plist>")}) {
        plant(bytes);
        EXPECT_FALSE(infoPlist(bundle())) << bytes.substr(0, 60);
    }
    // The file left by the last round has to go before a folder can take its name.
    fs::remove(plistPath());
    fs::create_directory(plistPath());
    EXPECT_FALSE(infoPlist(bundle())) << "a folder";
}

TEST_F(InfoPlistTest, FollowsALinkToARegularFile) {
    write("elsewhere.plist", kXml);
    // create_symlink() makes no parent folders, so they must exist first.
    fs::create_directories(path("Some.app/Contents"));
    fs::create_symlink(path("elsewhere.plist"), plistPath());
    EXPECT_TRUE(infoPlist(bundle()));
}

TEST_F(InfoPlistTest, StopsAtTheSizeLimit) {
    // Padding between the elements keeps the list valid at any size.
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                             "<string>com.example.app</string>";
    const std::string tail = "</dict></plist>";
    // The spaces fill what head and tail leave of the limit, so the file is exactly
    // kPlistReadLimit bytes long.
    std::string exact = head + std::string(kPlistReadLimit - head.size() - tail.size(), ' ') + tail;
    ASSERT_EQ(exact.size(), kPlistReadLimit);
    plant(exact);
    // The empty dictionary stands in for a refused file, which then fails the comparison instead
    // of an empty optional being read.
    EXPECT_EQ(textValue(infoPlist(bundle()).value_or(PlistDictionary{}), "CFBundleIdentifier"), "com.example.app");
    // One more space between elements leaves the XML valid, so only its size can be the reason for
    // the refusal.
    exact.insert(head.size(), " ");
    plant(exact);
    EXPECT_FALSE(infoPlist(bundle())) << "one byte over the limit";
}

TEST_F(InfoPlistTest, NeitherHangsNorFillsMemoryOnDevicesAndFifos) {
    fs::create_directories(path("Some.app/Contents"));
    // Reading /dev/zero never reaches an end, and opening a FIFO to read normally waits for a
    // writer; a reader that did either would not come back from this test.
    fs::create_symlink("/dev/zero", plistPath());
    EXPECT_FALSE(infoPlist(bundle())) << "link to /dev/zero";

    fs::remove(plistPath());
    ASSERT_EQ(::mkfifo(plistPath().c_str(), 0600), 0);
    EXPECT_FALSE(infoPlist(bundle())) << "FIFO without a writer";

    fs::remove(plistPath());
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    fs::create_symlink(path("pipe"), plistPath());
    EXPECT_FALSE(infoPlist(bundle())) << "link to a FIFO";
}

} // namespace
} // namespace velmora
