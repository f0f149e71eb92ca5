/*
 * Runs a test's body in a forked child that has its own mount namespace, and brings the body's
 * text back to the parent through a pipe. The mount helpers work inside that body and answer an
 * empty text on success, otherwise the failed step with the system's error text. The child
 * detaches its mounts from the machine's before it calls the body, so the body may mount freely.
 * Images go through a loop device that is attached, mounted and then left to the mount to hold.
 */
#include "VelmoraCore/Safety/MountNamespace.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::test {
namespace {

// Reads errno, so it has to run right after the failed call, before another call can change it.
std::string failure(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// A pipe may take a long text in pieces, so each round goes on from what was already written.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

std::expected<std::string, std::string> inMountNamespace(const std::function<std::string()>& body) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::unexpected(failure("pipe"));
    const pid_t child = ::fork();
    // A failed fork (-1) passes this by: the parent then reads an empty pipe to its end and
    // answers "the child died".
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::unshare(CLONE_NEWNS) != 0) {
            writeAll(pipeFds[1], failure("unshare"));
            ::_exit(2);
        }
        // A new namespace starts with copies of the mounts, and shared ones would still pass the
        // body's mounts back to the machine. Making the whole tree private stops that, so it must
        // come before body().
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            writeAll(pipeFds[1], failure("private /"));
            ::_exit(2);
        }
        writeAll(pipeFds[1], body());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    // The pipe is emptied before waitpid(): a child with more text than the pipe holds would
    // otherwise block in write() while the parent waits for it to end.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return std::unexpected(std::string("the child died"));
    // Exit code 2 marks a failed preparation, whose reason came through the same pipe. A body that
    // reports a failure still exits with 0.
    if (WEXITSTATUS(status) != 0) return std::unexpected(output);
    return output;
}

std::string bindMount(const std::string& source, const std::string& target) {
    return ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0 ? std::string{}
                                                                                   : failure("bind mount");
}

std::string mountTmpfs(const std::string& target) {
    return ::mount("tmpfs", target.c_str(), "tmpfs", 0, "size=1m") == 0 ? std::string{} : failure("tmpfs");
}

bool loopDevicesAvailable() {
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) return false;
    const int free = ::ioctl(control, LOOP_CTL_GET_FREE);
    ::close(control);
    // The kernel may name a free number, say 3, while /dev/loop3 is missing or closed to this
    // process, as in a container.
    return free >= 0 && ::access(("/dev/loop" + std::to_string(free)).c_str(), R_OK | W_OK) == 0;
}

std::string mountImage(const std::string& image, const std::string& type, const std::string& target) {
    const int file = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    if (file < 0) return failure("image");
    const int control = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (control < 0) {
        ::close(file);
        return failure("loop-control");
    }
    std::string result = "no free loop device";
    // Another process may take the device between the question and the attachment.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int number = ::ioctl(control, LOOP_CTL_GET_FREE);
        if (number < 0) {
            result = failure("free loop device");
            break;
        }
        const std::string device = "/dev/loop" + std::to_string(number);
        const int loop = ::open(device.c_str(), O_RDWR | O_CLOEXEC);
        if (loop < 0) {
            result = failure("loop device");
            break;
        }
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(file);
        // With autoclear the kernel detaches the image at the last close of the device. The mount
        // below counts as a user, so it must be made while `loop` is still open.
        config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
        if (::ioctl(loop, LOOP_CONFIGURE, &config) != 0) {
            // errno is kept here because failure() and close() may change it. A device taken by
            // another process means asking for a new number; other errors end the search.
            const bool taken = errno == EBUSY;
            result = failure("attach");
            ::close(loop);
            if (taken) continue;
            break;
        }
        result = ::mount(device.c_str(), target.c_str(), type.c_str(), 0, nullptr) == 0 ? std::string{}
                                                                                      : failure("mount");
        ::close(loop);
        break;
    }
    ::close(control);
    ::close(file);
    return result;
}

} // namespace velmora::test
