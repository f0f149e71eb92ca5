/*
 * Reads one launchd property list into a LaunchdJob. Each key is looked up on its own, so one that
 * is missing or of the wrong type leaves its field at the default while the others are still read.
 * executable() then picks the program to run from what was read.
 */
#include "Platform/LaunchdJob.h"

#include "Platform/PropertyList.h"

namespace velmora {
namespace {

// One element that is not text empties the whole result, so a command line is never returned with
// a gap in it.
std::vector<std::string> textArray(const PlistDictionary& job, std::string_view key) {
    const auto found = job.find(key);
    if (found == job.end() || !found->second.array()) return {};
    std::vector<std::string> texts;
    for (const PlistValue& element : *found->second.array()) {
        if (!element.text()) return {};
        texts.push_back(*element.text());
    }
    return texts;
}

const PlistValue* valueOf(const PlistDictionary& job, std::string_view key) {
    const auto found = job.find(key);
    return found == job.end() ? nullptr : &found->second;
}

} // namespace

// A Program that is present but empty is returned as it is, without falling back to the arguments.
std::string LaunchdJob::executable() const {
    if (program) return *program;
    return arguments.empty() ? std::string() : arguments.front();
}

LaunchdJob readLaunchdJob(const std::string& path) {
    LaunchdJob job;
    const auto plist = readPropertyList(path);
    const PlistDictionary* dictionary = plist ? plist->dictionary() : nullptr;
    if (!dictionary) return job;
    job.label = textValue(*dictionary, "Label");
    job.program = textValue(*dictionary, "Program");
    job.arguments = textArray(*dictionary, "ProgramArguments");
    // Any dictionary counts, even an empty one; its conditions are not looked at.
    if (const PlistValue* keepAlive = valueOf(*dictionary, "KeepAlive"))
        job.keepsRunning = keepAlive->boolean() ? *keepAlive->boolean() : keepAlive->dictionary() != nullptr;
    if (const PlistValue* runAtLoad = valueOf(*dictionary, "RunAtLoad"))
        job.runsAtLogin = runAtLoad->boolean() && *runAtLoad->boolean();
    if (const PlistValue* abandons = valueOf(*dictionary, "AbandonProcessGroup"))
        job.abandonsProcessGroup = abandons->boolean() && *abandons->boolean();
    if (const PlistValue* exitTimeOut = valueOf(*dictionary, "ExitTimeOut"); exitTimeOut && exitTimeOut->integer())
        job.exitTimeOut = *exitTimeOut->integer();
    return job;
}

} // namespace velmora
