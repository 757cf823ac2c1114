/*
 * Spawns a child program and tracks it by pid_, which is above zero from a successful Start until
 * Wait or WaitFor has collected the child, and -1 otherwise. Start prepares the argument and
 * environment arrays, the descriptor copies and the signal state, which posix_spawnp applies in
 * the child. Wait blocks while WaitFor polls, and both turn the wait status into one number
 * through ExitStatusOf.
 */
#include "system/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace inkband::system {

namespace {

// The pointers lead into the strings themselves, so `strings` must outlive the result and stay
// unchanged. The closing null is the end mark that exec expects: two strings give three entries.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& text : strings) pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

bool MakePipe(int ends[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

// An exit with 3 gives 3, and an end by SIGTERM (15) gives 143, the same number as a child that
// exits with 143 itself.
int ExitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Signal(SIGTERM);
        Wait();
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildStreams& streams,
                         const std::vector<std::string>& environment) {
    if (argv.empty()) {
        error_ = "no program to start";
        errno_ = EINVAL;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int wanted[3] = {streams.in, streams.out, streams.err};
    for (int target = 0; target < 3; ++target) {
        // The copy that dup2 makes does not carry close-on-exec, so a pipe end from MakePipe
        // reaches the child as its stream while the original closes there.
        if (wanted[target] >= 0) posix_spawn_file_actions_adddup2(&actions, wanted[target], target);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling and nothing blocked,
    // whatever the caller ignores (SIGPIPE) or blocks.
    sigset_t all;
    sigfillset(&all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> arguments = Pointers(argv);
    std::vector<char*> variables = Pointers(environment);
    const int result = posix_spawnp(&pid_, argv[0].c_str(), &actions, &attributes, arguments.data(),
                                    environment.empty() ? environ : variables.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number instead of setting errno, and pid_ may hold anything
    // after a failure, so it is reset here.
    if (result != 0) {
        pid_ = -1;
        errno_ = result;
        error_ = "cannot start " + argv[0] + ": " + std::strerror(result);
        return false;
    }
    return true;
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    int waitStatus = 0;
    while (waitpid(pid_, &waitStatus, 0) < 0) {
        if (errno != EINTR) {
            pid_ = -1;
            return -1;
        }
    }
    // Once collected, the process id can be given to another process; forgetting it keeps Signal
    // and the destructor from reaching a stranger.
    pid_ = -1;
    return ExitStatusOf(waitStatus);
}

bool ChildProcess::WaitFor(double seconds, int& status) {
    if (pid_ <= 0) {
        status = -1;
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        int waitStatus = 0;
        const pid_t done = waitpid(pid_, &waitStatus, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            status = ExitStatusOf(waitStatus);
            return true;
        }
        if (done < 0 && errno != EINTR) {
            pid_ = -1;
            status = -1;
            return true;
        }
        // The deadline is checked after waitpid, so even zero seconds looks at the child once. On
        // false, `status` is left untouched and the child is still held.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void ChildProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

}  // namespace inkband::system
