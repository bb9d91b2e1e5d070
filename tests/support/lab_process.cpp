/*
 * Starts the program as a child through /bin/sh with a pipe on each output stream, and gathers
 * what comes out until both pipes end or the deadline passes. The parent reads both pipes in one
 * poll loop, since a child blocked on a full pipe would never finish. That loop also sends the
 * requested signal. The child is then reaped, and its wait status fills the result.
 */
#include "tests/support/lab_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>

namespace testing_support {
namespace {

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

LabRun runLab(const LabCall& call) {
    LabRun r;
    int out[2], err[2];
    if (::pipe(out) != 0) return r;
    if (::pipe(err) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return r;
    }
    // Both `exec` and env replace their own process, so `pid` becomes the program itself and
    // signals and wait status concern it, not a shell.
    const std::string command = "exec env " + call.environment + " " +
                                (std::filesystem::path(LAB_BINARY_DIR) / "lab").string() + " " + call.arguments;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Set in the child, so the limit survives exec but leaves the test process alone.
        const rlimit size{rlim_t(call.fileSizeLimit), rlim_t(call.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::dup2(out[1], 1);
        ::dup2(call.errIntoOut ? out[1] : err[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        ::close(err[0]);
        ::close(err[1]);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return r;
    }
    const double deadline = now() + call.deadlineSeconds;
    // An empty text would match at once, so it counts as nothing to send.
    bool signalled = call.signalToSend == 0 || call.signalWhenSeen.empty();
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        const double left = deadline - now();
        if (left <= 0) {
            r.timedOut = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // Rounded up: 0.0004 s left would truncate to 0 and make the loop spin.
        const int ready = ::poll(fds, 2, int(left * 1000) + 1);
        if (ready < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? r.out : r.err).append(buffer, std::size_t(n));
            } else {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
        // Searches all output so far, because the text may arrive split between two reads.
        if (!signalled && r.out.find(call.signalWhenSeen) != std::string::npos) {
            ::kill(pid, call.signalToSend);
            signalled = true;
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

LabRun runLab(const std::string& arguments, const std::string& environment) {
    LabCall call;
    call.arguments = arguments;
    call.environment = environment;
    return runLab(call);
}

} // namespace testing_support
