// Appcast.h: reading a vendor's appcast feed and choosing the version it offers this Mac.
//
// An appcast is the RSS feed of the Sparkle self-update framework. Appcast
// collects its items as an XML parser reports elements and characters;
// parse() runs expat over fetched bytes with namespace processing off (so
// names are the "sparkle:" qualified names as written), external entities
// never loaded and CDATA sections never collected, and answers the items or
// nothing when the bytes are not well-formed XML (expat's own limit on
// entity expansion makes an entity bomb such a failure). Besides the
// encodings expat reads itself, a feed may declare any single-byte encoding
// ICU knows (windows-1250, ISO-8859-2, …); other encodings fail the parse.
// offered() picks the newest usable item for a system version. The bytes
// are only read, never run; nothing here throws or touches the network.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class Appcast {
public:
    struct Item {
        std::string build;        // the framework's version, compared with CFBundleVersion
        std::string shortVersion; // the framework's short version, the one shown
        std::string minOS;
        std::string maxOS;
        std::string channel;      // a channel other than the default; never offered

        friend bool operator==(const Item&, const Item&) = default;
    };

    // The chosen item: its build and the version to show.
    struct Offer {
        std::string build;
        std::string shown;

        friend bool operator==(const Offer&, const Offer&) = default;
    };

    using Attributes = std::vector<std::pair<std::string_view, std::string_view>>;

    std::vector<Item> items;  // finished items in document order
    std::optional<Item> now;  // the item being read
    std::string text;         // characters since the last start or end
    bool inDeltas = false;    // inside the framework's deltas element

    void elementStarted(std::string_view name, const Attributes& attributes);
    void charactersFound(std::string_view characters);
    void elementEnded(std::string_view name);

    // The items of a well-formed feed; nothing when the parse fails.
    [[nodiscard]] static std::optional<std::vector<Item>> parse(std::string_view bytes);
    // The newest item without a channel that suits the system version `os`;
    // nothing when no item is usable.
    [[nodiscard]] static std::optional<Offer> offered(const std::vector<Item>& items, std::string_view os);
};

} // namespace velmora
