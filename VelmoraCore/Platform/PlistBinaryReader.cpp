/*
 * Turns the bytes of a binary property list into a PlistValue tree. The trailer is read first,
 * since it gives the sizes, the object count and the offset table by which later steps find and
 * bound an object. decodeObject() then recurses from the top object through decodeContainer(),
 * paying for each value out of budgets shared by the whole read. When one key is asked for, the
 * other values of the top dictionary can go through checkObject() and checkContainer() instead,
 * which apply the same format rules but build nothing and spend no budget. A failure at any depth
 * ends the whole read with no value.
 */
#include "Platform/PlistBinaryReader.h"

#include "Support/Unicode.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <vector>

namespace velmora {
namespace {

constexpr std::size_t kTrailerSize = 32;
// A list of 100 bytes may build 4096 values and 1 MiB of text and data; the payload factor
// overtakes that minimum once the list is larger than 128 KiB.
constexpr std::size_t kMinNodes = 4096;
constexpr std::size_t kPayloadFactor = 8;
constexpr std::size_t kMinPayload = 1 << 20;

// Big-endian unsigned of `width` (1..8) bytes; the caller has checked the range.
std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    // Each step shifts what was read by one byte: 01 02 gives 1 * 256 + 2 = 258. The cast to
    // unsigned stops a byte of 0x80 or more from being sign-extended over the higher bits.
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// `scalar` must be no surrogate and at most 0x10FFFF, which decodeUtf16() sees to before calling.
// U+00E9 takes the second branch and gives C3 A9.
void appendUtf8(std::string& out, char32_t scalar) {
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        out += static_cast<char>(0xC0 | (scalar >> 6));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        out += static_cast<char>(0xE0 | (scalar >> 12));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (scalar >> 18));
        out += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

// Serves one read: decode() spends the budgets, and nothing resets them. The bytes and the key are
// only viewed, so both must outlive the decoder.
class BinaryDecoder {
public:
    BinaryDecoder(std::string_view bytes, std::string_view onlyKey, BesideTheKey beside)
        : m_bytes(bytes),
          m_onlyKey(onlyKey),
          m_beside(beside),
          m_nodesLeft(std::min(std::max(bytes.size(), kMinNodes), kMaxPlistObjects)),
          m_payloadLeft(std::max(bytes.size() * kPayloadFactor, kMinPayload)) {}

    std::optional<PlistValue> decode() {
        // The trailer comes first because offsetOf() and the two tables below need its checked
        // values. The tables are sized by the count, which readTrailer() has bounded by the bytes
        // of the offset table, so a short list cannot ask for a huge allocation.
        if (!readTrailer()) return std::nullopt;
        // The key filter works only in a top dictionary; a top array would otherwise be built in
        // full.
        if (!m_onlyKey.empty() && !topIsDictionary()) return std::nullopt;
        m_onPath.assign(m_count, false);
        if (!m_onlyKey.empty()) m_height.assign(m_count, 0);
        std::optional<PlistValue> value(std::in_place);
        if (!decodeObject(m_top, 0, *value)) return std::nullopt;
        return value;
    }

private:
    bool readTrailer() {
        // Magic, at least one object byte, and the trailer make 41 bytes. Without this test the
        // subtraction below could wrap around.
        if (m_bytes.size() < kBinaryPlistMagic.size() + 1 + kTrailerSize) return false;
        const std::size_t trailer = m_bytes.size() - kTrailerSize;
        m_offsetSize = static_cast<std::uint8_t>(m_bytes[trailer + 6]);
        m_referenceSize = static_cast<std::uint8_t>(m_bytes[trailer + 7]);
        const std::uint64_t count = bigEndian(m_bytes, trailer + 8, 8);
        const std::uint64_t top = bigEndian(m_bytes, trailer + 16, 8);
        const std::uint64_t table = bigEndian(m_bytes, trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8) return false;
        if (table < kBinaryPlistMagic.size() + 1 || table > trailer) return false;
        // The table lies between the objects and the trailer; dividing keeps a huge count from overflowing.
        if (count == 0 || count > (trailer - table) / m_offsetSize || top >= count) return false;
        m_count = static_cast<std::size_t>(count);
        m_top = static_cast<std::size_t>(top);
        m_table = static_cast<std::size_t>(table);
        return true;
    }

    bool topIsDictionary() const {
        const auto start = offsetOf(m_top);
        return start && static_cast<std::uint8_t>(m_bytes[*start]) >> 4 == 0xD;
    }

    // Where object `number` starts; objects lie between the magic and the offset table.
    std::optional<std::size_t> offsetOf(std::size_t number) const {
        // No range check is needed here: callers pass m_top or a result of referenceAt(), and
        // readTrailer() has made sure that the table holds an entry for each number below m_count.
        const std::uint64_t offset = bigEndian(m_bytes, m_table + number * m_offsetSize, m_offsetSize);
        if (offset < kBinaryPlistMagic.size() || offset >= m_table) return std::nullopt;
        return static_cast<std::size_t>(offset);
    }

    // Bytes from `at` to the end of the object area. `at` must not pass m_table, or the unsigned
    // result wraps; one byte after a valid offset it is at most equal to it.
    std::size_t left(std::size_t at) const { return m_table - at; }

    // The count of a container or the length of data or text: the marker's
    // low nibble, or for 15 an integer object that follows it. `at` moves past
    // what was read.
    std::optional<std::uint64_t> lengthAt(std::uint8_t marker, std::size_t& at) const {
        // The text marker 5F followed by 10 14 has nibble 15, so the integer's one byte gives
        // length 20 and `at` moves on by 2.
        const std::uint8_t nibble = marker & 0x0F;
        if (nibble != 0x0F) return nibble;
        if (left(at) < 1) return std::nullopt;
        const auto intMarker = static_cast<std::uint8_t>(m_bytes[at]);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
        const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
        if (left(at + 1) < width) return std::nullopt;
        const std::uint64_t length = bigEndian(m_bytes, at + 1, width);
        at += 1 + width;
        return length;
    }

    std::optional<std::size_t> referenceAt(std::size_t at) const {
        const std::uint64_t number = bigEndian(m_bytes, at, m_referenceSize);
        if (number >= m_count) return std::nullopt;
        return static_cast<std::size_t>(number);
    }

    // Charged at every reference, keys included, so an object used twice costs two. That bounds
    // nested arrays that each list the next one ten times and so grow tenfold per level.
    bool spendNode() {
        if (m_nodesLeft == 0) return false;
        --m_nodesLeft;
        return true;
    }

    bool spendPayload(std::size_t bytes) {
        if (bytes > m_payloadLeft) return false;
        m_payloadLeft -= bytes;
        return true;
    }

    bool decodeInteger(std::size_t at, std::uint8_t nibble, PlistValue& out) const {
        if (nibble > 4) return false;
        const std::size_t width = std::size_t{1} << nibble;
        if (left(at) < width) return false;
        // One byte of FF is 255 here, while eight bytes of FF are -1 in the next branch.
        if (width < 8) {
            out.value = static_cast<std::int64_t>(bigEndian(m_bytes, at, width));
        } else if (width == 8) {
            out.value = std::bit_cast<std::int64_t>(bigEndian(m_bytes, at, 8));
        } else {
            const std::uint64_t high = bigEndian(m_bytes, at, 8), low = bigEndian(m_bytes, at + 8, 8);
            // A 16-byte value fits when its upper half only extends the lower: zeros, or all ones
            // with the lower half's top bit set. 2^63 has high 0 and a low above INT64_MAX, so it
            // stays unsigned rather than turning negative.
            const bool aboveSigned = low > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            if (high == 0 && aboveSigned) out.value = low;
            else if (high == 0 || (high == ~std::uint64_t{0} && aboveSigned)) out.value = std::bit_cast<std::int64_t>(low);
            else return false;  // beyond 64 bits
        }
        return true;
    }

    std::optional<double> doubleAt(std::size_t at, std::uint8_t nibble) const {
        if (nibble == 2 && left(at) >= 4)
            return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(m_bytes, at, 4))));
        if (nibble == 3 && left(at) >= 8) return std::bit_cast<double>(bigEndian(m_bytes, at, 8));
        return std::nullopt;
    }

    // With no `out`, the text is only checked.
    bool decodeUtf16(std::size_t at, std::uint64_t units, std::string* out) const {
        // Dividing what is left keeps a huge unit count from overflowing a product, and the test
        // comes before reserve() so that no unchecked length is allocated.
        if (units > left(at) / 2) return false;
        if (out) out->reserve(static_cast<std::size_t>(units));
        for (std::size_t i = 0; i < units; ++i) {
            char32_t unit = static_cast<char32_t>(bigEndian(m_bytes, at + 2 * i, 2));
            // A low surrogate is valid only as the second half of a pair, which the branch below
            // consumes itself.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (i + 1 == units) return false;
                const auto low = static_cast<char32_t>(bigEndian(m_bytes, at + 2 * (i + 1), 2));
                if (low < 0xDC00 || low > 0xDFFF) return false;
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of `i` skips
                // the low half.
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
            if (out) appendUtf8(*out, unit);
        }
        return true;
    }

    // Text objects only: keys and string values.
    bool decodeText(std::uint8_t kind, std::uint64_t length, std::size_t at, std::string& out) {
        if (kind == 0x5) {
            if (length > left(at) || !spendPayload(static_cast<std::size_t>(length))) return false;
            out.assign(m_bytes.substr(at, static_cast<std::size_t>(length)));
            return isValidUtf8(out);
        }
        // Three UTF-8 bytes at most per UTF-16 unit.
        if (length > left(at) / 2 || !spendPayload(static_cast<std::size_t>(length) * 3)) return false;
        return decodeUtf16(at, length, &out);
    }

    bool checkText(std::uint8_t kind, std::uint64_t length, std::size_t at) const {
        if (kind == 0x5) return length <= left(at) && isValidUtf8(m_bytes.substr(at, static_cast<std::size_t>(length)));
        return decodeUtf16(at, length, nullptr);
    }

    // Accepts text objects only, so a key never recurses and needs no cycle or depth check.
    bool decodeKey(std::size_t number, std::string& out) {
        const auto start = offsetOf(number);
        if (!start || !spendNode()) return false;
        std::size_t at = *start;
        const auto marker = static_cast<std::uint8_t>(m_bytes[at++]);
        const std::uint8_t kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) return false;
        const auto length = lengthAt(marker, at);
        return length && decodeText(kind, *length, at, out);
    }

    bool decodeContainer(std::size_t number, std::uint8_t kind, std::uint64_t count, std::size_t at,
                         std::size_t depth, PlistValue& out) {
        // Both limits guard the recursion: a cycle is refused when it first comes back to a
        // container, and a long chain without one by its depth.
        if (depth >= kMaxPlistDepth || m_onPath[number]) return false;
        const std::size_t perEntry = kind == 0xA ? m_referenceSize : 2 * m_referenceSize;
        // Bounds the count by the bytes that its references take before anything is allocated by
        // it; a dictionary entry takes two references.
        if (count > left(at) / perEntry) return false;
        const auto entries = static_cast<std::size_t>(count);
        m_onPath[number] = true;
        bool ok = true;
        if (kind == 0xA) {
            PlistValue::Array array(entries);
            for (std::size_t i = 0; ok && i < entries; ++i) {
                const auto child = referenceAt(at + i * m_referenceSize);
                ok = child && decodeObject(*child, depth + 1, array[i]);
            }
            if (ok) out.value = std::move(array);
        } else {
            PlistValue::Dictionary dictionary;
            // All key references come first, then all value references: with 3 entries of 2-byte
            // references from byte 100, the keys take 100 to 105 and the values start at 106.
            const std::size_t values = at + entries * m_referenceSize;
            for (std::size_t i = 0; ok && i < entries; ++i) {
                const auto keyNumber = referenceAt(at + i * m_referenceSize);
                const auto valueNumber = referenceAt(values + i * m_referenceSize);
                std::string key;
                PlistValue value;
                ok = keyNumber && valueNumber && decodeKey(*keyNumber, key);
                // Reading one key of the top dictionary builds no other value, but checks it.
                if (ok && depth == 0 && !m_onlyKey.empty() && key != m_onlyKey) {
                    // A failed check still ends the read, because `continue` goes back to the loop
                    // condition on `ok`. The filter holds at depth 0 only, so dictionaries inside
                    // the wanted value are built whole. A key that is not found leaves an empty
                    // dictionary, not a failure.
                    ok = m_beside == BesideTheKey::ignored || checkObject(*valueNumber, depth + 1).has_value();
                    continue;
                }
                ok = ok && decodeObject(*valueNumber, depth + 1, value);
                if (ok) dictionary.insert_or_assign(std::move(key), std::move(value));
            }
            if (ok) out.value = std::move(dictionary);
        }
        // Unmarked once its children are done, so two siblings may refer to the same container;
        // only ancestors are refused.
        m_onPath[number] = false;
        return ok;
    }

    // `depth` counts the containers around the object.
    bool decodeObject(std::size_t number, std::size_t depth, PlistValue& out) {
        const auto start = offsetOf(number);
        if (!start || !spendNode()) return false;
        std::size_t at = *start;
        const auto marker = static_cast<std::uint8_t>(m_bytes[at++]);
        const std::uint8_t kind = marker >> 4, nibble = marker & 0x0F;
        switch (kind) {
        case 0x0:
            if (marker != 0x08 && marker != 0x09) return false;
            out.value = marker == 0x09;
            return true;
        case 0x1:
            return decodeInteger(at, nibble, out);
        case 0x2: {
            const auto real = doubleAt(at, nibble);
            if (!real) return false;
            out.value = *real;
            return true;
        }
        case 0x3: {
            const auto seconds = marker == 0x33 ? doubleAt(at, 3) : std::nullopt;
            if (!seconds) return false;
            // The text stays empty, so plistDateText() works it out from the seconds when it is
            // needed.
            out.value = PlistDate{*seconds, {}};
            return true;
        }
        case 0x4: {
            const auto length = lengthAt(marker, at);
            if (!length || *length > left(at) || !spendPayload(static_cast<std::size_t>(*length))) return false;
            const auto* begin = reinterpret_cast<const std::uint8_t*>(m_bytes.data() + at);
            out.value = PlistValue::Data(begin, begin + *length);
            return true;
        }
        case 0x5:
        case 0x6: {
            const auto length = lengthAt(marker, at);
            std::string text;
            if (!length || !decodeText(kind, *length, at, text)) return false;
            out.value = std::move(text);
            return true;
        }
        case 0xA:
        case 0xD: {
            const auto count = lengthAt(marker, at);
            return count && decodeContainer(number, kind, *count, at, depth, out);
        }
        default:
            return false;
        }
    }

    // Checks what decodeObject() would build, building nothing; answers the
    // object's height (how many containers deep it reaches), or nothing when
    // it is damaged. An object is examined once, however often it is
    // referenced, so the check takes time in proportion to the list's size;
    // its height still bounds its depth at every reference.
    std::optional<std::size_t> checkObject(std::size_t number, std::size_t depth) {
        // Objects still under examination read 0 here, so a cycle falls through to the m_onPath
        // test. A finished object of height 3 that was first met at depth 2 is refused at depth 5
        // if 5 + 3 passes the limit, without a second walk.
        if (m_height[number] != 0) {
            const std::size_t height = m_height[number] - 1u;
            if (depth + height > kMaxPlistDepth) return std::nullopt;
            return height;
        }
        const auto start = offsetOf(number);
        if (!start) return std::nullopt;
        std::size_t at = *start;
        const auto marker = static_cast<std::uint8_t>(m_bytes[at++]);
        const std::uint8_t kind = marker >> 4, nibble = marker & 0x0F;
        std::size_t height = 0;
        PlistValue scalar;
        switch (kind) {
        case 0x0:
            if (marker != 0x08 && marker != 0x09) return std::nullopt;
            break;
        case 0x1:
            if (!decodeInteger(at, nibble, scalar)) return std::nullopt;
            break;
        case 0x2:
            if (!doubleAt(at, nibble)) return std::nullopt;
            break;
        case 0x3:
            if (marker != 0x33 || !doubleAt(at, 3)) return std::nullopt;
            break;
        case 0x4: {
            const auto length = lengthAt(marker, at);
            if (!length || *length > left(at)) return std::nullopt;
            break;
        }
        case 0x5:
        case 0x6: {
            const auto length = lengthAt(marker, at);
            if (!length || !checkText(kind, *length, at)) return std::nullopt;
            break;
        }
        case 0xA:
        case 0xD: {
            const auto count = lengthAt(marker, at);
            const auto below = count ? checkContainer(number, kind, *count, at, depth) : std::nullopt;
            if (!below) return std::nullopt;
            // A scalar has height 0 and an empty array 1; an array holding that one has 2 and is
            // stored as 3.
            height = *below + 1;
            break;
        }
        default:
            return std::nullopt;
        }
        // Stored only on success. A failure needs no mark, since it ends the whole read.
        m_height[number] = static_cast<std::uint16_t>(height + 1);
        return height;
    }

    // The greatest height of the container's children.
    std::optional<std::size_t> checkContainer(std::size_t number, std::uint8_t kind, std::uint64_t count,
                                              std::size_t at, std::size_t depth) {
        if (depth >= kMaxPlistDepth || m_onPath[number]) return std::nullopt;
        const std::size_t perEntry = kind == 0xA ? m_referenceSize : 2 * m_referenceSize;
        if (count > left(at) / perEntry) return std::nullopt;
        const auto entries = static_cast<std::size_t>(count);
        const std::size_t values = kind == 0xA ? at : at + entries * m_referenceSize;
        // Uses the same marks as decodeContainer(), so a reference back to the top dictionary
        // being built is caught too.
        m_onPath[number] = true;
        std::optional<std::size_t> highest = 0;
        for (std::size_t i = 0; highest && i < entries; ++i) {
            // Keys are checked but add no height, as they hold nothing. An empty `highest` skips
            // the value and ends the loop.
            if (kind == 0xD && !checkKey(at + i * m_referenceSize)) highest.reset();
            const auto child = highest ? referenceAt(values + i * m_referenceSize) : std::nullopt;
            const auto height = child ? checkObject(*child, depth + 1) : std::nullopt;
            highest = height ? std::optional(std::max(*highest, *height)) : std::nullopt;
        }
        m_onPath[number] = false;
        return highest;
    }

    bool checkKey(std::size_t referenceAtByte) const {
        const auto number = referenceAt(referenceAtByte);
        const auto start = number ? offsetOf(*number) : std::nullopt;
        if (!start) return false;
        std::size_t at = *start;
        const auto marker = static_cast<std::uint8_t>(m_bytes[at++]);
        const std::uint8_t kind = marker >> 4;
        if (kind != 0x5 && kind != 0x6) return false;
        const auto length = lengthAt(marker, at);
        return length && checkText(kind, *length, at);
    }

    std::string_view m_bytes;
    std::string_view m_onlyKey;
    BesideTheKey m_beside;
    std::size_t m_offsetSize = 0;
    std::size_t m_referenceSize = 0;
    std::size_t m_count = 0;
    std::size_t m_top = 0;
    std::size_t m_table = 0;
    // Containers being decoded: a reference back to one of them is a cycle.
    std::vector<bool> m_onPath;
    // For the one-key read, each object checked so far: its height plus one
    // (no height exceeds kMaxPlistDepth); 0 when not yet checked.
    std::vector<std::uint16_t> m_height;
    // Shared objects are copied at every reference, so the copies are what we bound.
    std::size_t m_nodesLeft;
    // Bytes of text and data that may still be copied; UTF-16 text is charged three bytes a unit,
    // whatever its real length.
    std::size_t m_payloadLeft;
};

} // namespace

std::optional<PlistValue> parseBinaryPropertyList(std::string_view bytes, std::string_view onlyKey,
                                                  BesideTheKey beside) {
    if (!bytes.starts_with(kBinaryPlistMagic)) return std::nullopt;
    return BinaryDecoder(bytes, onlyKey, beside).decode();
}

} // namespace velmora
