// AtomicFile.h: replacing a file so that a reader sees the old bytes or the new, never a mix.
//
// The bytes go to a fresh temporary file in the same folder, are synced,
// renamed over the target and the folder is synced, so the change also
// survives a crash. A link at the target is replaced, not followed. On any
// failure before the rename the old file is untouched and the temporary file
// is removed. Failures throw std::system_error naming the step and the path.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace velmora {

// How the new file's mode is set: narrowed by the umask, as for any new file,
// or exactly as given, for a file that other users must be able to read
// whatever the writer's umask.
enum class ModeRule { narrowedByUmask, exact };

void writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode = 0666,
                         ModeRule rule = ModeRule::narrowedByUmask);

} // namespace velmora
