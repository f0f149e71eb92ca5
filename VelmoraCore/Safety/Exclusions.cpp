/*
 * Keeps a list of paths as a JSON array of strings in one file under the data folder. Loading
 * reads the whole file and throws on anything but such an array, naming the kind of damage;
 * setting aside renames the file so its content survives. Saving drops equivalent spellings, sorts
 * the rest and replaces the file in one step.
 */
#include "Safety/Exclusions.h"

#include "Platform/AtomicFile.h"
#include "Platform/ExclusiveRename.h"
#include "Platform/RegularFile.h"
#include "Support/DamagedFile.h"
#include "Support/JsonText.h"
#include "Support/Unicode.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velmora {
namespace {

// Bounds the search for a free name; a day holds far fewer lists set aside.
constexpr int kSetAsideTries = 10000;

bool isJsonBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

} // namespace

Exclusions::Exclusions(const std::string& dataDir) : path((std::filesystem::path(dataDir) / "exclusions.json").string()) {}

std::vector<std::string> Exclusions::load() const {
    const auto bytes = readRegularFile(AT_FDCWD, path, SIZE_MAX, FinalLink::follow);
    if (!bytes) {
        // A missing file is an empty list, whereas a file that exists but is blank counts as
        // damaged.
        if (bytes.error() == std::errc::no_such_file_or_directory) return {};
        throw std::system_error(bytes.error(), "Čtení " + path);
    }
    if (std::ranges::all_of(*bytes, isJsonBlank)) throw DamagedFile(path, DamagedFile::Problem::empty);
    nlohmann::json json;
    try {
        json = nlohmann::json::parse(*bytes);
    } catch (const nlohmann::json::parse_error& error) {
        // The parser stands past the last byte when the text ended before its value did.
        throw DamagedFile(path, error.byte > bytes->size() ? DamagedFile::Problem::cutOff
                                                          : DamagedFile::Problem::notJson);
    }
    if (!json.is_array()) throw DamagedFile(path, DamagedFile::Problem::notPathList);
    std::vector<std::string> list;
    list.reserve(json.size());
    for (const nlohmann::json& entry : json) {
        // The position reported counts from 1: with two entries already read, a bad third one
        // gives 3.
        if (!entry.is_string()) throw DamagedFile(path, DamagedFile::Problem::notPath, list.size() + 1);
        list.push_back(entry.get<std::string>());
    }
    return list;
}

std::string Exclusions::setAside(std::string_view day) const {
    const std::string base = path + ".poškozený-" + std::string(day);
    // The first try is the plain dated name, the second ends in "-2"; a name already taken moves
    // on to the next number.
    const auto taken = renameToFreeName(AT_FDCWD, path, AT_FDCWD, [&](int n) {
        return n == 1 ? base : base + "-" + std::to_string(n);
    }, kSetAsideTries);
    if (!taken) throw std::system_error(taken.error(), "Odložení " + path);
    return *taken;
}

void Exclusions::save(const std::vector<std::string>& list) const {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw std::system_error(error, "Vytvoření složky " + folder.string());

    // Sorted by the NFC form: canonically equivalent texts meet as equal keys,
    // and byte order of UTF-8 is the order of the scalar values.
    std::vector<std::pair<std::string, std::string>> keyed;
    for (const std::string& text : list) {
        // Throws before anything is written, so one bad text leaves the stored list as it was.
        if (!isValidUtf8(text))
            throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                    "Not a valid UTF-8 path: " + text);
        keyed.emplace_back(nfc(text), text);
    }
    // Stability matters: among texts with the same key, the one given first stays first and is the
    // one that unique keeps.
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::string>::first);
    const auto [first, last] = std::ranges::unique(keyed, {}, &std::pair<std::string, std::string>::first);
    keyed.erase(first, last);

    nlohmann::json array = nlohmann::json::array();
    // The caller's own spelling is stored, not the normalised key, since a file name on disk may
    // differ from its NFC form byte for byte.
    for (auto& [key, text] : keyed) array.push_back(std::move(text));
    writeFileAtomically(path, escapeSlashes(array.dump()));
}

} // namespace velmora
