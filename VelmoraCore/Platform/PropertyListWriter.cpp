#include "Platform/PropertyListWriter.h"

#include "Platform/AtomicFile.h"
#include "Support/Unicode.h"

#include <plist/plist.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>
#include <system_error>

namespace velmora {
namespace {

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistTree = std::unique_ptr<void, PlistFree>;

// libplist takes C strings: a NUL would cut the text short, and invalid
// UTF-8 would be stored as something else.
bool encodable(const std::string& text) {
    return text.find('\0') == std::string::npos && isValidUtf8(text);
}

PlistTree build(const PlistValue& value);

PlistTree buildDate(Date date) {
    // The XML form holds whole seconds; rounded down, a date never moves to a later second.
    const auto seconds =
        std::chrono::floor<std::chrono::seconds>(date - *dateFromReferenceSeconds(0)).count();
    if (seconds < std::numeric_limits<std::int32_t>::min() || seconds > std::numeric_limits<std::int32_t>::max())
        return nullptr;
    return PlistTree(plist_new_date(static_cast<std::int32_t>(seconds), 0));
}

PlistTree buildArray(const PlistValue::Array& array) {
    PlistTree node(plist_new_array());
    for (const PlistValue& item : array) {
        PlistTree child = build(item);
        if (!child) return nullptr;
        plist_array_append_item(node.get(), child.release());
    }
    return node;
}

PlistTree buildDictionary(const PlistValue::Dictionary& dictionary) {
    PlistTree node(plist_new_dict());
    for (const auto& [key, item] : dictionary) {
        if (!encodable(key)) return nullptr;
        PlistTree child = build(item);
        if (!child) return nullptr;
        plist_dict_set_item(node.get(), key.c_str(), child.release());
    }
    return node;
}

PlistTree build(const PlistValue& value) {
    if (const auto* text = value.text()) return encodable(*text) ? PlistTree(plist_new_string(text->c_str())) : nullptr;
    // Stored as its two's-complement bits, which both formats write back as the signed value.
    if (const auto* integer = value.integer()) return PlistTree(plist_new_uint(static_cast<std::uint64_t>(*integer)));
    if (const auto* real = value.real()) return PlistTree(plist_new_real(*real));
    if (const auto* flag = value.boolean()) return PlistTree(plist_new_bool(*flag ? 1 : 0));
    if (const auto* date = value.date()) return buildDate(*date);
    if (const auto* data = value.data())
        return PlistTree(plist_new_data(reinterpret_cast<const char*>(data->data()), data->size()));
    if (const auto* array = value.array()) return buildArray(*array);
    return buildDictionary(*value.dictionary());
}

} // namespace

std::optional<std::string> xmlPropertyList(const PlistValue& value) {
    const PlistTree tree = build(value);
    if (!tree) return std::nullopt;
    char* text = nullptr;
    std::uint32_t length = 0;
    plist_to_xml(tree.get(), &text, &length);
    if (text == nullptr) return std::nullopt;
    std::string encoded(text, length);
    plist_to_xml_free(text);
    return encoded;
}

void writePropertyList(const std::string& path, const PlistValue& value, mode_t mode) {
    const auto bytes = xmlPropertyList(value);
    if (!bytes) throw std::system_error(EINVAL, std::generic_category(), "Cannot encode a property list for " + path);
    writeFileAtomically(path, *bytes, mode);
}

} // namespace velmora
