// LaunchctlStandIn.h: our launchctl, for a system that has none.
//
// launchctlStandIn() answers the verbs the login items and the system
// daemons are switched with, in launchctl's output forms and exit statuses
// (0 for success), in the caller's own GUI domain (gui/<uid>) and the system
// domain (system):
//
//   print-disabled <domain>   disabled services = { "label" => disabled|enabled … }
//   list                      PID<TAB>Status<TAB>Label, one line per running job of the caller's GUI domain
//   enable|disable <domain>/<label>
//   bootstrap <domain> <property list>
//   bootout <domain>/<label>
//
// Each domain's overrides are kept in a property list of ours (label → true
// when disabled, the form of launchd's own disabled.plist), replaced
// atomically under a lock: the GUI domain's under the user's data folder,
// the system domain's in a root-owned folder beside the helper's store that
// every user may read, since the app shows which daemons are off. A job's
// processes are those of the domain's user (the caller; root for system) that
// run its program and carry XPC_SERVICE_NAME=<label> in their environment, as
// launchd marks its jobs (ProgramProcesses.h), with what they started in their
// process group (JobProcesses.h): what bootstrap started, never another
// process that merely runs the same program. A job runs while any of them
// does, even when its program has ended and left a child. bootstrap starts the
// program of a job that is not disabled, asks to run at load or to be kept
// running, and does not run yet, detached and in a session of its own;
// bootout ends the job's processes, its whole process group unless the job
// sets AbandonProcessGroup, through process descriptors, killing those that
// outlast the job's ExitTimeOut (20 seconds unless set). A label is taken only when the
// output forms can show it whole: UTF-8 without a character of the Unicode
// categories Other or Separator but the blank (no NUL, no line break, no
// direction override, no invisible space), no quote, no blank at either end;
// a job file with any other label is no job, a process that carries one is
// never listed, and an override under such a key stays in its file but is
// never printed. `list` reads the process table a fixed number of times,
// however many jobs there are. Refusals carry a Czech sentence as the output, in which every
// character of those categories the caller gave is written as its code
// point ("<U+202E>"). Nothing here throws.
//
// withLaunchctlStandIn() puts the stand-in behind a runner at launchctl's own
// path, so every caller runs "/bin/launchctl" as the system defines it.
#pragma once

#include "Platform/ProcessRunner.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr std::string_view kLaunchctl = "/bin/launchctl";

// Where the jobs of each domain are found and their overrides kept.
struct LaunchdPlaces {
    // The user's home: its Library/LaunchAgents and the GUI domain's
    // overrides. Empty where there is no user (the helper): then there is no
    // GUI domain.
    std::string home;
    // The root of the system folders, "" on the running system: its
    // Library/LaunchAgents (also in the GUI domain), Library/LaunchDaemons and
    // the system domain's overrides.
    std::string systemRoot;
};

[[nodiscard]] RunResult launchctlStandIn(const LaunchdPlaces& places, const std::vector<std::string>& arguments);

// Runs of kLaunchctl go to the stand-in while nothing exists at that path;
// every other run goes to `inner`.
[[nodiscard]] ProcessRunner withLaunchctlStandIn(ProcessRunner inner, LaunchdPlaces places);

// The files the overrides are kept in.
[[nodiscard]] std::string guiOverridesFile(const std::string& home);
[[nodiscard]] std::string systemOverridesFile(const std::string& systemRoot);

} // namespace velmora
