// ErrorPhrase.h: the app's own Czech words for what the system reports.
//
// errorPhrase() answers a short lower-case phrase for an errno value, to
// follow a step's name and ": " inside a Czech sentence ("přesun: není
// dovoleno"), looked up through the translate hook. The errors a user
// meets in practice each have words of ours; only the rare rest keeps the
// system's own (English) description. Safe to call from any thread.
#pragma once

#include <string>
#include <system_error>

namespace velmora {

[[nodiscard]] std::string errorPhrase(int errorNumber);
// The same for a failed deletion of a tree, which never leaves its file
// system: there EXDEV means a mount inside the item, not a target elsewhere.
[[nodiscard]] std::string deletionPhrase(int errorNumber);
// An errno of the generic or the system category as above; a code of any
// other category keeps its own message.
[[nodiscard]] std::string errorPhrase(const std::error_code& error);

} // namespace velmora
