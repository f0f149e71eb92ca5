// ChildProcesses.h: real processes for the process-table tests.
//
// Copies of /bin/sleep play an application's programs. Every process started
// here is killed and reaped when the object goes, so no test leaves one behind.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class ChildProcesses {
public:
    ChildProcesses() = default;
    ChildProcesses(const ChildProcesses&) = delete;
    ChildProcesses& operator=(const ChildProcesses&) = delete;
    ~ChildProcesses();

    // Copies /bin/sleep to the path (creating its folders), executable by everyone.
    static std::string copySleep(const std::filesystem::path& path);

    // Starts the program with a long sleep; as another user when uid is given
    // (root only). Returns once the process runs the program.
    pid_t start(const std::string& program, std::optional<uid_t> uid = std::nullopt);

    // True while the process has not ended.
    bool running(pid_t pid);
    // Waits (bounded) for the process to end and reaps it: the signal that
    // ended it, its exit status, or -1 when it did not end in time.
    int waitForEnd(pid_t pid);

private:
    std::vector<pid_t> m_pids;
};

} // namespace velmora::test
