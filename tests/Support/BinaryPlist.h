// BinaryPlist.h: hand-made binary property lists, for reading hostile ones.
//
// Header-only so that the property-list benchmark builds the very files the
// tests read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

inline void appendBigEndian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A binary list of the given encoded objects, object 0 on top, with 2-byte
// references and 4-byte offsets.
inline std::string binaryPlist(const std::vector<std::string>& objects) {
    std::string out = "bplist00", table;
    for (const std::string& object : objects) {
        appendBigEndian(table, out.size(), 4);
        out += object;
    }
    const std::size_t tableAt = out.size();
    out += table + std::string(6, '\0') + "\x04\x02";
    appendBigEndian(out, objects.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, tableAt, 8);
    return out;
}

// An array of `count` 2-byte references to object `to`.
inline std::string sharedArray(std::size_t count, std::uint16_t to) {
    std::string out = "\xAF\x12";
    appendBigEndian(out, count, 4);
    for (std::size_t i = 0; i < count; ++i) appendBigEndian(out, to, 2);
    return out;
}

// Unreferenced data of `bytes` bytes: room in a file that must buy no larger budget.
inline std::string unreferencedData(std::size_t bytes) {
    std::string out = "\x4F\x12";
    appendBigEndian(out, bytes, 4);
    out.append(bytes, 'p');
    return out;
}

} // namespace velmora::test
