/*
 * Turns a property-list value into text by walking it recursively, appending to one string that
 * the calls share. Containers print their size and then their contents, deeper by one level in an
 * array and by two under a dictionary key.
 */
#include "VelmoraCore/Platform/PlistDump.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace velmora::test {
namespace {

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Escaping the quote and the backslash keeps the text unambiguous, and a newline becomes
        // \x0A, so a value stays on one line.
        if (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') out += fmt::format("\\x{:02X}", byte);
        else out += c;
    }
    return out + "\"";
}

void dump(const PlistValue& value, std::size_t depth, std::string& out) {
    out.append(2 * depth, ' ');
    if (const auto* text = value.text()) {
        out += "text " + quoted(*text) + "\n";
    } else if (const auto* integer = value.integer()) {
        out += fmt::format("integer {}\n", *integer);
    } else if (const auto* large = value.largeInteger()) {
        out += fmt::format("large integer {}\n", *large);
    } else if (const auto* real = value.real()) {
        out += fmt::format("real {:a}\n", *real);
    } else if (const auto* flag = value.boolean()) {
        out += fmt::format("boolean {}\n", *flag);
    } else if (const auto* date = value.date()) {
        out += fmt::format("date {}\n", date->seconds);
    } else if (const auto* data = value.data()) {
        out += fmt::format("data {:02x}\n", fmt::join(*data, ""));
    } else if (const auto* array = value.array()) {
        out += fmt::format("array {}\n", array->size());
        for (const PlistValue& item : *array) dump(item, depth + 1, out);
    } else {
        // Reached when no other kind matched, so the pointer is used untested; a new kind needs
        // its own branch above this one.
        const auto& dictionary = *value.dictionary();
        out += fmt::format("dictionary {}\n", dictionary.size());
        for (const auto& [key, item] : dictionary) {
            out.append(2 * depth + 2, ' ');
            out += "key " + quoted(key) + "\n";
            dump(item, depth + 2, out);
        }
    }
}

} // namespace

std::string plistDump(const PlistValue& value) {
    std::string out;
    dump(value, 0, out);
    return out;
}

} // namespace velmora::test
