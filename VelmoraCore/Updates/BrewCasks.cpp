// The update checker's reading of the installed Homebrew casks.
#include "Updates/UpdateChecker.h"

#include "Support/Unicode.h"
#include "Support/JsonFields.h"
#include "Platform/FileInfo.h"
#include "Support/BundleIdentifiers.h"
#include "Support/PathText.h"
#include "Support/TextPieces.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

namespace velmora {
namespace {

using nlohmann::json;

// perl arms an alarm that survives its exec, so brew is killed after 60
// seconds; it drops standard error so only the JSON reaches the output; env
// then starts brew with updating, analytics and clean-up off.
constexpr const char* kPerl = "/usr/bin/perl";
constexpr const char* kLimitScript = "alarm 60; open STDERR, '>', '/dev/null'; exec @ARGV";
// The alarm reaches brew alone, and a process brew started may keep the
// output open long after; the runner's limit ends the whole process group
// at the same 60 seconds.
constexpr RunLimits kQueryLimits{.timeLimit = std::chrono::seconds(60)};

bool isArrayOfObjects(const json& value) {
    return value.is_array() && std::ranges::all_of(value, [](const json& element) { return element.is_object(); });
}

// The first non-empty piece between commas: "3.2.1,a1b2" gives 3.2.1, ",,4" gives 4, ",," nothing.
std::string versionBeforeComma(std::string_view version) {
    const std::vector<std::string_view> pieces = nonEmptyPieces(version, ",");
    return pieces.empty() ? std::string() : std::string(pieces.front());
}

} // namespace

std::map<std::string, UpdateChecker::Cask> UpdateChecker::brewCasks() const {
    std::map<std::string, Cask> casks;
    if (!fileInfo(brew)) return casks;
    const RunResult result = run(kPerl, {"-e", kLimitScript, "/usr/bin/env", "HOMEBREW_NO_AUTO_UPDATE=1",
                                         "HOMEBREW_NO_ANALYTICS=1", "HOMEBREW_NO_INSTALL_CLEANUP=1", brew, "info",
                                         "--cask", "--json=v2", "--installed"},
                                 kQueryLimits);
    if (result.status != 0) return casks;
    const json top = json::parse(result.output, nullptr, false);
    if (top.is_discarded() || !top.is_object()) return casks;
    const auto list = top.find("casks");
    if (list == top.end() || !isArrayOfObjects(*list)) return casks;

    for (const json& entry : *list) {
        const std::string* token = textField(entry, "token");
        const std::string* version = textField(entry, "version");
        // The token is copied to the clipboard as part of a command: only plain names pass.
        if (token == nullptr || version == nullptr || !validLabel(*token)) continue;
        const auto autoUpdates = entry.find("auto_updates");
        const Cask cask{*token, versionBeforeComma(*version),
                        autoUpdates != entry.end() && autoUpdates->is_boolean() && autoUpdates->get<bool>()};
        const auto artifacts = entry.find("artifacts");
        if (artifacts == entry.end() || !isArrayOfObjects(*artifacts)) continue;
        for (const json& artifact : *artifacts) {
            const auto apps = artifact.find("app");
            if (apps == artifact.end() || !apps->is_array()) continue;
            for (const json& app : *apps) {
                // Objects here rename the installed bundle; only plain names are keys.
                if (app.is_string()) casks[nfc(lastPathComponent(app.get_ref<const std::string&>()))] = cask;
            }
        }
    }
    return casks;
}

} // namespace velmora
