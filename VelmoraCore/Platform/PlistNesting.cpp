/*
 * Decides from raw bytes whether a property list's containers nest within a limit, using loops and
 * heap storage instead of recursion. nestingWithin() sends input that starts with "bplist" to a
 * walk over the binary object graph and everything else to a scan of XML tags. For the binary
 * form, BinaryList::open() must succeed first, because it checks the trailer numbers that object()
 * then relies on to decode one object at a time. The walk keeps a stack of open objects and passes
 * each finished object's height and expanded size up to its parent.
 */
#include "Platform/PlistNesting.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {
namespace {

bool isContainerName(std::string_view name) { return name == "array" || name == "dict"; }

// Keeps one running depth, raised by an opening container tag and lowered by a closing one. With
// maxDepth 2, the third nested opening tag makes the depth 3 and ends the scan with false.
bool xmlNestingWithin(std::string_view text, std::size_t maxDepth) {
    std::size_t depth = 0;
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = text.substr(at);
        std::string_view end = ">";
        if (rest.starts_with("<!--")) end = "-->";
        else if (rest.starts_with("<![CDATA[")) end = "]]>";
        const std::size_t close = text.find(end, at + 1);
        if (close == std::string_view::npos) return true;  // an unclosed tag does not parse
        const std::string_view tag = text.substr(at + 1, close - at - 1);
        // Scanning resumes behind the whole construct, so an <array> written inside a comment or
        // CDATA section is never seen as a tag.
        at = close + end.size();
        if (tag.empty() || tag.front() == '!' || tag.front() == '?') continue;

        const bool closing = tag.front() == '/';
        const std::string_view body = closing ? tag.substr(1) : tag;
        // Cutting at a blank or slash gives "dict" for "<dict>", "<dict />" and "<dict/>" alike.
        const std::string_view name = body.substr(0, body.find_first_of(" \t\r\n/"));
        if (!isContainerName(name)) continue;
        if (closing) {
            // A stray closing tag at depth 0 is ignored; the unsigned depth would otherwise wrap
            // to a huge number.
            if (depth > 0) --depth;
        } else if (!tag.ends_with("/") && ++depth > maxDepth) {
            return false;
        }
    }
    return true;
}

// Reads an unsigned number, most significant byte first: bytes 01 02 give 258. The range test
// subtracts instead of adding at + width, so a huge offset cannot wrap around and pass.
std::optional<std::uint64_t> bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

struct BinaryObject {
    bool isContainer = false;
    std::vector<std::size_t> children;  // object numbers; a dictionary's keys, then its values
};

// Decodes objects by number from a borrowed view, which must outlive the list. The sizes and
// positions stay zero until open() returns true.
class BinaryList {
public:
    explicit BinaryList(std::string_view bytes) : m_bytes(bytes) {}

    // Reads the trailer; false when the layout is not one we can follow.
    bool open() {
        // The smallest layout is an 8-byte header plus the 32-byte trailer.
        if (m_bytes.size() < 8 + 32) return false;
        const std::size_t trailer = m_bytes.size() - 32;
        m_offsetSize = static_cast<unsigned char>(m_bytes[trailer + 6]);
        m_refSize = static_cast<unsigned char>(m_bytes[trailer + 7]);
        const auto count = bigEndian(m_bytes, trailer + 8, 8);
        const auto top = bigEndian(m_bytes, trailer + 16, 8);
        const auto table = bigEndian(m_bytes, trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || !count || !top || !table)
            return false;
        // The top object must be one of the numbered objects, and the offset table must lie
        // between header and trailer.
        if (*count == 0 || *top >= *count || *table < 8 || *table > trailer) return false;
        // Dividing avoids the overflow of count times offset size. With the trailer at 68, the
        // table at 60 and 2-byte offsets, at most 4 objects fit. This also keeps the per-object
        // vectors of the walk no longer than the input.
        if (*count > (trailer - *table) / m_offsetSize) return false;
        m_count = static_cast<std::size_t>(*count);
        m_top = static_cast<std::size_t>(*top);
        m_table = static_cast<std::size_t>(*table);
        return true;
    }

    std::size_t count() const { return m_count; }
    std::size_t top() const { return m_top; }

    // Nothing when the object or its references lie outside the layout.
    std::optional<BinaryObject> object(std::size_t number) const {
        const auto offset = bigEndian(m_bytes, m_table + number * m_offsetSize, m_offsetSize);
        // Objects live between the header and the offset table, so m_table serves as the end of
        // object data throughout.
        if (!offset || *offset < 8 || *offset >= m_table) return std::nullopt;
        std::size_t at = static_cast<std::size_t>(*offset);
        const unsigned char marker = static_cast<unsigned char>(m_bytes[at]);
        const unsigned kind = marker >> 4;
        // The high half of the marker gives the type: 0xA array, 0xC set, 0xD dictionary. Any
        // other kind is a leaf without children.
        if (kind != 0xA && kind != 0xC && kind != 0xD) return BinaryObject{};
        std::uint64_t entries = marker & 0x0F;
        ++at;
        if (entries == 0x0F) {  // the count follows as an integer object
            if (at >= m_table) return std::nullopt;
            const unsigned char intMarker = static_cast<unsigned char>(m_bytes[at]);
            // Only integer markers 0x10 to 0x13 are taken, for widths of 1, 2, 4 and 8 bytes. The
            // bytes AF 10 14 thus announce an array of 20 entries.
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return std::nullopt;
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            const auto value = bigEndian(m_bytes, at + 1, width);
            if (!value) return std::nullopt;
            entries = *value;
            at += 1 + width;
        }
        // Bounding entries first keeps the doubling for dictionaries from overflowing, and
        // bounding at keeps m_table - at from wrapping.
        if (entries > m_table || at > m_table) return std::nullopt;
        const std::uint64_t refs = kind == 0xD ? entries * 2 : entries;
        if (refs > (m_table - at) / m_refSize) return std::nullopt;
        BinaryObject result{true, {}};
        result.children.reserve(static_cast<std::size_t>(refs));
        for (std::uint64_t i = 0; i < refs; ++i) {
            const auto ref = bigEndian(m_bytes, at + static_cast<std::size_t>(i) * m_refSize, m_refSize);
            // Callers index their vectors by these numbers without another check, so each must be
            // below the object count.
            if (!ref || *ref >= m_count) return std::nullopt;
            result.children.push_back(static_cast<std::size_t>(*ref));
        }
        return result;
    }

private:
    std::string_view m_bytes;
    std::size_t m_offsetSize = 0, m_refSize = 0, m_count = 0, m_top = 0, m_table = 0;
};

// Walks the references from the top object down. The node limit is the input size, but at least
// 4096, so small lists may share objects freely.
bool binaryNestingWithin(std::string_view bytes, std::size_t maxDepth) {
    BinaryList list(bytes);
    if (!list.open()) return false;
    // libplist copies an object at every reference to it, so a few shared
    // arrays can stand for billions of nodes. Every reference costs the file at
    // least one byte, so an honest list expands to no more nodes than it has bytes.
    const std::size_t maxNodes = std::max<std::size_t>(bytes.size(), 4096);

    // Depth-first with an explicit stack; each object is examined once, and a
    // finished one contributes its known height and expanded size.
    enum class State : std::uint8_t { unseen, open, finished };
    std::vector<State> state(list.count(), State::unseen);
    std::vector<std::size_t> height(list.count(), 0);  // containers on the longest path down
    std::vector<std::size_t> nodes(list.count(), 1);   // the object and everything it expands to
    struct Frame {
        std::size_t number;
        BinaryObject object;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    // Pushing may move the stack's storage, so a Frame reference taken before this call must not
    // be used after it.
    const auto enter = [&](std::size_t number) {
        auto object = list.object(number);
        if (!object) return false;
        state[number] = State::open;
        stack.push_back(Frame{number, std::move(*object)});
        return true;
    };
    const auto addChild = [&](std::size_t parent, std::size_t child) {
        height[parent] = std::max(height[parent], height[child]);
        // Capping at one above the limit keeps the sum from overflowing while still showing that
        // the limit was passed. An array of ten references to an array of ten leaves counts 1 + 10
        // * 11 = 111 nodes.
        nodes[parent] = std::min(nodes[parent] + nodes[child], maxNodes + 1);
        return nodes[parent] <= maxNodes;
    };

    if (!enter(list.top())) return false;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.object.children.size()) {
            const std::size_t number = frame.number;
            if (frame.object.isContainer) ++height[number];
            state[number] = State::finished;
            stack.pop_back();
            // This catches depth that comes through a shared child, which was finished earlier and
            // is not descended into again.
            if (height[number] > maxDepth) return false;
            if (!stack.empty() && !addChild(stack.back().number, number)) return false;
            continue;
        }
        const std::size_t child = frame.object.children[frame.next++];
        if (state[child] == State::open) return false;  // a cycle
        if (state[child] == State::finished) {
            if (!addChild(frame.number, child)) return false;
            continue;
        }
        if (!enter(child)) return false;
        // Every frame below the last is a container, so for a container the stack size is its
        // nesting depth. A leaf inside the deepest allowed container is still accepted.
        if (stack.back().object.isContainer && stack.size() > maxDepth) return false;
    }
    return true;
}

} // namespace

bool nestingWithin(std::string_view bytes, std::size_t maxDepth) {
    if (bytes.starts_with("bplist")) return binaryNestingWithin(bytes, maxDepth);
    return xmlNestingWithin(bytes, maxDepth);
}

} // namespace velmora
