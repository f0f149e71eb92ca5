/*
 * Reads XML property lists with expat, either as a complete value tree or as the text under a
 * single key of the top dictionary. Both entry points drop leading blanks, refuse input that is
 * too long or has unpaired UTF-16 surrogates, and register handlers that reach their state object
 * through expat's user data pointer. PlistBuilder keeps a stack of open elements, turns a leaf's
 * collected text into a value when the leaf ends, and attaches each finished value to its parent.
 * KeyCatcher tracks only the depth and whether the last key matched, and stops expat as soon as it
 * has its answer. Either object refuses a document by stopping the parser and ignoring the
 * callbacks that still arrive.
 */
#include "Platform/PlistXmlReader.h"

#include "Support/TextPieces.h"

#include <expat.h>

#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace velmora {
namespace {

enum class Element { plist, array, dict, key, string, integer, real, date, data, trueValue, falseValue };

// Matching is exact and case-sensitive. Both handlers treat an unknown name as a reason to stop.
std::optional<Element> elementNamed(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, Element>, 11> kNames{{
        {"plist", Element::plist}, {"array", Element::array}, {"dict", Element::dict},
        {"key", Element::key}, {"string", Element::string}, {"integer", Element::integer},
        {"real", Element::real}, {"date", Element::date}, {"data", Element::data},
        {"true", Element::trueValue}, {"false", Element::falseValue},
    }};
    for (const auto& [text, element] : kNames)
        if (text == name) return element;
    return std::nullopt;
}

// <plist> is not a container here, so it uses up none of the allowed depth.
bool isContainer(Element element) { return element == Element::array || element == Element::dict; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The blanks XML allows around a value: the same four isSpace() takes.
constexpr std::string_view kXmlSpace = " \t\n\r";

// Folds only ASCII letters of text, independent of locale; lower must already be in lower case.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

// Parses sign, prefix and digits separately, so "-0x10" gives -16. Results that fit are stored as
// signed 64-bit, and only larger positive ones as unsigned.
std::optional<PlistValue> parseInteger(std::string_view text) {
    text = trimmed(text, kXmlSpace);
    const bool negative = text.starts_with('-');
    if (negative || text.starts_with('+')) text.remove_prefix(1);
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        // from_chars does not accept a "0x" prefix even in base 16, so it has to go first.
        text.remove_prefix(2);
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The whole text must be consumed: "12abc", a bare "0x", a second sign and a magnitude beyond
    // 64 bits all give nothing.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    constexpr auto kMaxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        // The negative range reaches one further than the positive, so a magnitude of exactly 2^63
        // is still allowed.
        if (magnitude > kMaxSigned + 1) return std::nullopt;
        // Subtracting in unsigned arithmetic wraps to the right bit pattern even for 2^63, where
        // negating a signed value would overflow. For 5 it gives 2^64 - 5, which converts to -5.
        return PlistValue{static_cast<std::int64_t>(0 - magnitude)};
    }
    if (magnitude > kMaxSigned) return PlistValue{magnitude};
    return PlistValue{static_cast<std::int64_t>(magnitude)};
}

// Accepts nan, inf and infinity in any letter case with an optional sign, which matters only for
// the infinities. Other text goes to from_chars, which ignores the locale; "1e999" is out of range
// and gives nothing.
std::optional<PlistValue> parseReal(std::string_view text) {
    text = trimmed(text, kXmlSpace);
    const bool negative = text.starts_with('-');
    std::string_view unsignedText = text;
    if (negative || text.starts_with('+')) unsignedText.remove_prefix(1);
    if (equalsIgnoringCase(unsignedText, "nan")) return PlistValue{std::numeric_limits<double>::quiet_NaN()};
    if (equalsIgnoringCase(unsignedText, "inf") || equalsIgnoringCase(unsignedText, "infinity"))
        return PlistValue{negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity()};
    // from_chars takes a minus sign but no plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return PlistValue{number};
}

std::optional<PlistValue> parseDate(std::string_view text) {
    // The blanks go first because the date form has no room for them, and the text kept in the
    // date then has none either.
    auto date = plistDateFromText(trimmed(text, kXmlSpace));
    if (!date) return std::nullopt;
    return PlistValue{std::move(*date)};
}

// Decodes base64 by shifting six bits per character into group and emitting three bytes per four
// characters: "TWFu" gives 77, 97, 110. Blanks may stand anywhere, and empty text gives empty
// data.
std::optional<PlistValue> parseData(std::string_view text) {
    PlistValue::Data bytes;
    std::uint32_t group = 0;
    int filled = 0, padding = 0;
    for (const char c : text) {
        if (isSpace(c)) continue;
        int sextet = -1;
        if (c >= 'A' && c <= 'Z') sextet = c - 'A';
        else if (c >= 'a' && c <= 'z') sextet = c - 'a' + 26;
        else if (c >= '0' && c <= '9') sextet = c - '0' + 52;
        else if (c == '+') sextet = 62;
        else if (c == '/') sextet = 63;
        else if (c == '=') {
            ++padding;
            continue;
        }
        if (sextet < 0 || padding > 0) return std::nullopt;  // an unknown character, or data after padding
        group = (group << 6) | static_cast<std::uint32_t>(sextet);
        if (++filled == 4) {
            bytes.push_back(static_cast<std::uint8_t>(group >> 16));
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
            bytes.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            filled = 0;
        }
    }
    // A single leftover character holds only six bits, too few for a byte. Padding may be missing
    // altogether, but if present it must complete the group of four: "TQ" and "TQ==" pass, "TQ="
    // does not.
    if (filled == 1 || padding > 2 || (padding > 0 && filled + padding != 4)) return std::nullopt;
    // Two characters carry 12 bits, of which the upper 8 are the byte: "TQ" is 19 * 64 + 16 =
    // 1232, and 1232 >> 4 is 77.
    if (filled == 2) bytes.push_back(static_cast<std::uint8_t>(group >> 4));
    if (filled == 3) {
        // Three characters carry 18 bits, so the two bytes sit above the lowest 2 bits; the casts
        // keep 8 bits of each.
        bytes.push_back(static_cast<std::uint8_t>(group >> 10));
        bytes.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return PlistValue{std::move(bytes)};
}

// Strings keep their blanks, while the number and date parsers trim theirs. A boolean must have no
// text at all, so even a blank between <true> and </true> is refused.
std::optional<PlistValue> leafValue(Element element, std::string text) {
    switch (element) {
    case Element::string: return PlistValue{std::move(text)};
    case Element::integer: return parseInteger(text);
    case Element::real: return parseReal(text);
    case Element::date: return parseDate(text);
    case Element::data: return parseData(text);
    case Element::trueValue: return text.empty() ? std::optional(PlistValue{true}) : std::nullopt;
    case Element::falseValue: return text.empty() ? std::optional(PlistValue{false}) : std::nullopt;
    default: return std::nullopt;
    }
}

// Lets unique_ptr free the parser on every return path.
struct ParserFree {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

// Builds the value as expat reports the document; the first fault stops expat.
class PlistBuilder {
public:
    // An empty onlyKey keeps the whole tree. The parser and the key's characters are borrowed and
    // must outlive the builder.
    PlistBuilder(XML_Parser parser, std::string_view onlyKey) : m_parser(parser), m_onlyKey(onlyKey) {}

    // A result exists only once </plist> was reached, and a later fault still discards it. The
    // value is moved out, so this is meant to be called once.
    std::optional<PlistValue> take() {
        if (m_failed || !m_result) return std::nullopt;
        return std::move(m_result);
    }

    // Checks that the element may stand here, counts it against the limits, then opens a frame for
    // it. Nothing is attached to the parent until end().
    void start(std::string_view name) {
        if (m_failed) return;
        const auto element = elementNamed(name);
        // A leaf may hold text only, so any element inside one is a fault.
        if (!element || m_inLeaf) return fail();
        if (m_stack.empty()) {
            if (*element != Element::plist || m_seenPlist) return fail();
            m_seenPlist = true;
        } else if (!accepts(m_stack.back(), *element)) {
            return fail();
        }
        Frame frame{*element, {}, {}, false};
        if (*element == Element::array) frame.value.value = PlistValue::Array{};
        if (*element == Element::dict) frame.value.value = PlistValue::Dictionary{};
        // Comparing the count before the increment allows exactly kMaxPlistDepth nested containers
        // and refuses the next one.
        if (isContainer(*element) && m_depth++ == kMaxPlistDepth) return fail();
        // Keys are not counted, but values later dropped because of m_onlyKey are, so the limit
        // covers the whole document.
        if (*element != Element::plist && *element != Element::key && m_values++ == kMaxPlistObjects) return fail();
        // With only <plist> open, this element is the top value, and a key can be looked up only
        // in a dictionary.
        if (!m_onlyKey.empty() && m_stack.size() == 1 && *element != Element::dict) return fail();
        m_inLeaf = !isContainer(*element) && *element != Element::plist;
        // One buffer is enough because no two leaves are ever open together.
        m_text.clear();
        m_stack.push_back(std::move(frame));
    }

    // Takes the frame off the stack before using it, so that m_stack.back() is the parent when the
    // value is attached.
    void end() {
        if (m_failed || m_stack.empty()) return;
        Frame frame = std::move(m_stack.back());
        m_stack.pop_back();
        m_inLeaf = false;
        switch (frame.element) {
        case Element::plist:
            if (!frame.filled) return fail();
            m_result = std::move(frame.value);
            return;
        case Element::key:
            // accepts() lets a key stand only in a dictionary, so the frame below exists and is
            // one.
            m_stack.back().key = std::move(m_text);
            return;
        case Element::dict:
            if (frame.key) return fail();  // a key without its value
            [[fallthrough]];
        case Element::array:
            --m_depth;
            return attach(std::move(frame.value));
        default:
            auto value = leafValue(frame.element, std::move(m_text));
            if (!value) return fail();
            return attach(std::move(*value));
        }
    }

    // expat may deliver one run of text in several pieces, so a leaf's text is appended. Between
    // elements only blanks are allowed; "<array>x</array>" is refused.
    void text(std::string_view characters) {
        if (m_failed) return;
        if (m_inLeaf) {
            m_text += characters;
            return;
        }
        for (const char c : characters)
            if (!isSpace(c)) return fail();
    }

    // expat can still make some callbacks after being stopped, so m_failed is what keeps the
    // handlers quiet. Stopping also makes XML_Parse report an error.
    void fail() {
        if (!m_failed) XML_StopParser(m_parser, XML_FALSE);
        m_failed = true;
    }

private:
    // One frame stands for each open element; a container's value grows in place while its
    // children finish.
    struct Frame {
        Element element;
        PlistValue value;
        std::optional<std::string> key;  // in a dictionary, the key awaiting its value
        bool filled;                     // in <plist>, whether its one value has come
    };

    // Holds the grammar: <plist> takes one value, an array any number of values, and a dictionary
    // strictly alternates key and value. A pending key therefore exists whenever attach() stores
    // into a dictionary.
    static bool accepts(const Frame& parent, Element child) {
        switch (parent.element) {
        case Element::plist: return !parent.filled && child != Element::key && child != Element::plist;
        case Element::array: return child != Element::key && child != Element::plist;
        case Element::dict: return child == Element::key ? !parent.key : parent.key && child != Element::plist;
        default: return false;
        }
    }

    void attach(PlistValue value) {
        Frame& parent = m_stack.back();
        if (parent.element == Element::plist) {
            parent.value = std::move(value);
            parent.filled = true;
        } else if (auto* array = std::get_if<PlistValue::Array>(&parent.value.value)) {
            array->push_back(std::move(value));
        } else {
            // Reading one key of the top dictionary keeps no other value.
            const bool kept = m_onlyKey.empty() || m_stack.size() != 2 || *parent.key == m_onlyKey;
            // A repeated key replaces the earlier value, so the last one wins. A stack size of 2
            // in the test above means <plist> and the top dictionary; deeper dictionaries keep all
            // their entries.
            if (kept)
                std::get<PlistValue::Dictionary>(parent.value.value).insert_or_assign(std::move(*parent.key), std::move(value));
            // Moving the string out leaves the optional engaged, so without this reset the next
            // <key> would be refused.
            parent.key.reset();
        }
    }

    XML_Parser m_parser;
    std::string_view m_onlyKey;
    std::vector<Frame> m_stack;
    std::string m_text;
    // The number of arrays and dictionaries now open; end() lowers it again, while m_values only
    // grows.
    std::size_t m_depth = 0;
    std::size_t m_values = 0;
    bool m_inLeaf = false;
    bool m_seenPlist = false;
    bool m_failed = false;
    std::optional<PlistValue> m_result;
};

// The pointer is the one given to XML_SetUserData, so its type must match the object registered
// there.
PlistBuilder& builderOf(void* data) { return *static_cast<PlistBuilder*>(data); }

// Whether expat will read `bytes` as UTF-16, and in which byte order: by a
// byte-order mark, else by a NUL in the first two bytes, as expat decides.
std::optional<std::endian> utf16Order(std::string_view bytes) {
    if (bytes.size() < 2) return std::nullopt;
    if (bytes.starts_with("\xFE\xFF")) return std::endian::big;
    if (bytes.starts_with("\xFF\xFE")) return std::endian::little;
    // Without a mark, the first character is taken to be ASCII: "<" is 00 3C in big-endian order
    // and 3C 00 in little-endian.
    if (bytes[0] == '\0') return std::endian::big;
    if (bytes[1] == '\0') return std::endian::little;
    return std::nullopt;
}

// expat joins a high surrogate with whatever unit follows it, so a lone one
// would swallow the next character and yield one the file does not hold.
bool pairsEverySurrogate(std::string_view bytes, std::endian order) {
    // Takes an index in 16-bit units, not bytes. The bytes D8 3D give 0xD83D in big-endian order
    // and 0x3DD8 in little-endian.
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<std::uint8_t>(bytes[2 * i]), second = static_cast<std::uint8_t>(bytes[2 * i + 1]);
        return order == std::endian::big ? (first << 8) | second : (second << 8) | first;
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const int unit = unitAt(i);
        // A valid low half is consumed together with its high half below, so one met here stands
        // alone.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == units) return false;
            const int low = unitAt(++i);
            if (low < 0xDC00 || low > 0xDFFF) return false;
        }
    }
    return true;
}

// Follows the document only down to the top dictionary's entries and stops
// at the end of the value under the wanted key; every element on the way
// must be one a property list may hold where it stands.
class KeyCatcher {
public:
    KeyCatcher(XML_Parser parser, std::string_view key) : m_parser(parser), m_key(key) {}

    // Holds text only when the wanted string was read up to its end tag; a parse cut off inside it
    // yields nothing.
    std::optional<std::string> take() { return std::move(m_found); }

    // Depth 1 is <plist>, 2 the top dictionary and 3 its keys and values. Elements further down
    // only have their names checked and the depth counted, so a nested key of the same name cannot
    // match.
    void start(std::string_view name) {
        if (m_stopped) return;
        const auto element = elementNamed(name);
        const std::size_t depth = ++m_depth;
        if (!element || m_collecting) return stop();
        if (depth == 1 && *element != Element::plist) return stop();
        if (depth == 2 && *element != Element::dict) return stop();
        if (depth != 3) return;
        if (*element == Element::key) {
            if (m_keyMatched) return stop();  // the wanted key without its value
            m_inKey = m_collecting = true;
            m_text.clear();
        } else if (m_keyMatched) {
            if (*element != Element::string) return stop();  // the wanted value is no text
            m_collecting = true;
            m_text.clear();
        }
    }

    void end() {
        if (m_stopped) return;
        // Reads the depth before lowering it, so an end tag sees the same number as its start tag.
        const std::size_t depth = m_depth--;
        if (depth != 3) return;
        m_collecting = false;
        if (m_inKey) {
            m_inKey = false;
            // Compared at the end tag, when the text is complete. A key that differs leaves the
            // flag false, and its value is then passed over.
            m_keyMatched = m_text == m_key;
        } else if (m_keyMatched) {
            // start() has already refused any value but a string, so m_text is the wanted text,
            // possibly empty.
            m_found = std::move(m_text);
            stop();
        }
    }

    void text(std::string_view characters) {
        if (m_collecting && !m_stopped) m_text += characters;
    }

    // Ends the parse after success and refusal alike; whether m_found is set tells them apart.
    void stop() {
        if (!m_stopped) XML_StopParser(m_parser, XML_FALSE);
        m_stopped = true;
    }

private:
    XML_Parser m_parser;
    std::string_view m_key;
    std::size_t m_depth = 0;
    bool m_collecting = false;
    bool m_inKey = false;
    bool m_keyMatched = false;
    bool m_stopped = false;
    std::string m_text;
    std::optional<std::string> m_found;
};

KeyCatcher& catcherOf(void* data) { return *static_cast<KeyCatcher*>(data); }

} // namespace

// The first occurrence of the key decides, since the catcher stops there, whereas PlistBuilder
// keeps the last.
std::optional<std::string> xmlLeadingTopLevelText(std::string_view start, std::string_view key) {
    while (!start.empty() && isSpace(start.front())) start.remove_prefix(1);
    // XML_Parse takes its length as an int, so anything longer could not be passed in one call.
    if (start.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (const auto order = utf16Order(start); order && !pairsEverySurrogate(start, *order)) return std::nullopt;
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    // expat keeps only a raw pointer to this object, which must stay in place until XML_Parse
    // returns.
    KeyCatcher catcher(parser.get(), key);
    XML_SetUserData(parser.get(), &catcher);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetEntityDeclHandler(parser.get(), [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*) {
        catcherOf(data).stop();
    });
    XML_SetElementHandler(
        parser.get(), [](void* data, const XML_Char* name, const XML_Char**) { catcherOf(data).start(name); },
        [](void* data, const XML_Char*) { catcherOf(data).end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        catcherOf(data).text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    // Not the final part: what is cut off is simply never reached. Whatever
    // failed or stopped the parse, only a value read to its end counts.
    (void)XML_Parse(parser.get(), start.data(), static_cast<int>(start.size()), XML_FALSE);
    return catcher.take();
}

// Leading blanks are removed because expat accepts an XML declaration only at the very start. An
// empty onlyKey reads every entry; otherwise the result is the top dictionary with at most that
// one entry.
std::optional<PlistValue> parseXmlPropertyList(std::string_view bytes, std::string_view onlyKey) {
    while (!bytes.empty() && isSpace(bytes.front())) bytes.remove_prefix(1);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (const auto order = utf16Order(bytes); order && !pairsEverySurrogate(bytes, *order)) return std::nullopt;
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(XML_ParserCreate(nullptr));
    if (!parser) return std::nullopt;
    PlistBuilder builder(parser.get(), onlyKey);
    XML_SetUserData(parser.get(), &builder);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Declaring an entity is enough to be refused: no list needs one, and none is ever expanded.
    XML_SetEntityDeclHandler(parser.get(), [](void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                              const XML_Char*, const XML_Char*, const XML_Char*) {
        builderOf(data).fail();
    });
    XML_SetElementHandler(
        parser.get(), [](void* data, const XML_Char* name, const XML_Char**) { builderOf(data).start(name); },
        [](void* data, const XML_Char*) { builderOf(data).end(); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        builderOf(data).text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    // This is the final part, so a document that ends with open elements is an error, as is one
    // the builder stopped.
    if (XML_Parse(parser.get(), bytes.data(), static_cast<int>(bytes.size()), XML_TRUE) != XML_STATUS_OK)
        return std::nullopt;
    return builder.take();
}

} // namespace velmora
