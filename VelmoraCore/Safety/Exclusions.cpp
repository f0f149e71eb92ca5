#include "Safety/Exclusions.h"

#include "Platform/AtomicFile.h"
#include "Platform/RegularFile.h"
#include "Support/Unicode.h"
#include "Support/CaseCoding.h"
#include "Support/JsonText.h"

#include <fcntl.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace velmora {

Exclusions::Exclusions(const std::string& dataDir) : path((std::filesystem::path(dataDir) / "exclusions.json").string()) {}

std::vector<std::string> Exclusions::load() const {
    const auto bytes = readRegularFile(AT_FDCWD, path, SIZE_MAX, FinalLink::follow);
    if (!bytes) {
        if (bytes.error() == std::errc::no_such_file_or_directory) return {};
        throw std::system_error(bytes.error(), "Čtení " + path);
    }
    const nlohmann::json json = nlohmann::json::parse(*bytes, nullptr, false);
    if (json.is_discarded()) throw DecodingError("The given data was not valid JSON.");
    if (!json.is_array()) throw DecodingError("Expected to decode Array but found another type instead.");
    std::vector<std::string> list;
    list.reserve(json.size());
    for (const nlohmann::json& entry : json) {
        if (!entry.is_string()) throw DecodingError("Expected to decode String but found another type instead.");
        list.push_back(entry.get<std::string>());
    }
    return list;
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
        if (!isValidUtf8(text))
            throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                    "Not a valid UTF-8 path: " + text);
        keyed.emplace_back(nfc(text), text);
    }
    std::ranges::stable_sort(keyed, {}, &std::pair<std::string, std::string>::first);
    const auto [first, last] = std::ranges::unique(keyed, {}, &std::pair<std::string, std::string>::first);
    keyed.erase(first, last);

    nlohmann::json array = nlohmann::json::array();
    for (auto& [key, text] : keyed) array.push_back(std::move(text));
    writeFileAtomically(path, escapeSlashes(array.dump()));
}

} // namespace velmora
