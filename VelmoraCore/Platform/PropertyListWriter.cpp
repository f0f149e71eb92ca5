/*
 * Turns a tree of PlistValue into the text of an XML property list and can store it at a path. One
 * XmlWriter walks the tree, calling itself for array items and dictionary values, and appends to a
 * single string. A value that the writer cannot express gives false, which passes up through every
 * level, so xmlPropertyList() answers a whole document or nothing. writePropertyList() turns that
 * nothing into an exception.
 */
#include "Platform/PropertyListWriter.h"

#include "Platform/AtomicFile.h"
#include "Support/Unicode.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <system_error>

namespace velmora {
namespace {

constexpr std::string_view kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Text as element content. A carriage return is written as a reference, since
// XML turns a literal one into a line feed on reading.
bool appendEscaped(std::string& out, const std::string& text) {
    // U+FFFE and U+FFFF are no XML characters either.
    if (!isValidUtf8(text) || text.find("\xEF\xBF\xBE") != std::string::npos ||
        text.find("\xEF\xBF\xBF") != std::string::npos)
        return false;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n': out += c; break;
        default:
            // The cast matters where char is signed: without it, every byte of a multi-byte UTF-8
            // character would be negative, count as below 0x20 and have the text refused.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            out += c;
        }
    }
    return true;
}

std::string base64(const PlistValue::Data& data) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, data.size() - i);
        // The bytes fill a 24-bit group from the top, and missing ones stay zero. The single byte
        // 0x4D gives 0x4D0000, whose first two six-bit parts are 19 and 16, so the output is
        // "TQ==".
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (n > 2) group |= data[i + 2];
        out += kAlphabet[(group >> 18) & 0x3F];
        out += kAlphabet[(group >> 12) & 0x3F];
        out += n > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        out += n > 2 ? kAlphabet[group & 0x3F] : '=';
    }
    return out;
}

std::string realText(double number) {
    if (std::isnan(number)) return "nan";
    if (std::isinf(number)) return number > 0 ? "+infinity" : "-infinity";
    // With no precision given, fmt writes the shortest decimal that reads back as the same double,
    // so no digits are lost.
    return fmt::format("{}", number);
}

class XmlWriter {
public:
    // Appends the value at `depth` tabs of indentation. After false, the output may end inside an
    // open element and must be thrown away, as xmlPropertyList() does.
    bool write(const PlistValue& value, std::size_t depth) {
        const std::string indent(depth, '\t');
        if (const auto* text = value.text()) return leaf(indent, "string", *text);
        if (const auto* integer = value.integer()) return raw(indent, "integer", fmt::format("{}", *integer));
        // Refuses the entire list, not just this number, because false ends each enclosing call
        // too.
        if (value.largeInteger() != nullptr) return false;
        if (const auto* real = value.real()) return raw(indent, "real", realText(*real));
        if (const auto* flag = value.boolean()) {
            m_out += indent + (*flag ? "<true/>\n" : "<false/>\n");
            return true;
        }
        if (const auto* date = value.date()) {
            const auto text = plistDateText(*date);
            return text && raw(indent, "date", *text);
        }
        if (const auto* data = value.data()) return raw(indent, "data", base64(*data));
        if (const auto* array = value.array()) {
            if (array->empty()) return raw(indent, "array/", {});
            m_out += indent + "<array>\n";
            for (const PlistValue& item : *array)
                if (!write(item, depth + 1)) return false;
            m_out += indent + "</array>\n";
            return true;
        }
        // Every other alternative of the variant has returned by now, so the pointer is not null.
        const auto& dictionary = *value.dictionary();
        if (dictionary.empty()) return raw(indent, "dict/", {});
        m_out += indent + "<dict>\n";
        // The map iterates in key order, so equal dictionaries are written as the same text.
        for (const auto& [key, item] : dictionary)
            if (!leaf(indent + '\t', "key", key) || !write(item, depth + 1)) return false;
        m_out += indent + "</dict>\n";
        return true;
    }

    std::string take() { return std::move(m_out); }

private:
    bool leaf(const std::string& indent, std::string_view tag, const std::string& text) {
        m_out += fmt::format("{}<{}>", indent, tag);
        if (!appendEscaped(m_out, text)) return false;
        m_out += fmt::format("</{}>\n", tag);
        return true;
    }

    // Text that needs no escaping; an empty element when `tag` ends in "/".
    bool raw(const std::string& indent, std::string_view tag, std::string_view text) {
        if (tag.ends_with('/')) m_out += fmt::format("{}<{}>\n", indent, tag);
        else m_out += fmt::format("{}<{}>{}</{}>\n", indent, tag, text, tag);
        return true;
    }

    // Starts with the header, so write() only adds to it; take() moves the string out, which makes
    // a writer good for one document.
    std::string m_out{kHeader};
};

} // namespace

std::optional<std::string> xmlPropertyList(const PlistValue& value) {
    XmlWriter writer;
    if (!writer.write(value, 0)) return std::nullopt;
    return writer.take() + "</plist>\n";
}

void writePropertyList(const std::string& path, const PlistValue& value, mode_t mode) {
    const auto bytes = xmlPropertyList(value);
    // Encoding finishes before the file is written, so a value that is refused never reaches
    // writeFileAtomically().
    if (!bytes) throw std::system_error(EINVAL, std::generic_category(), "Cannot encode a property list for " + path);
    writeFileAtomically(path, *bytes, mode);
}

} // namespace velmora
