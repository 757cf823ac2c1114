// A child program started with posix_spawnp from an argument vector (never
// through a shell), with its standard streams tied to descriptors of the
// caller's choice, and waited for or stopped by its process id.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace inkband::system {

struct ChildStreams {
    int in = -1;    // descriptors for the child's 0, 1 and 2; -1 leaves the
    int out = -1;   // caller's own
    int err = -1;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();  // stops a child still running (SIGTERM) and waits for it
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `argv[0]` found on PATH (or at a path with a slash). False with
    // error() when it cannot be started; errno_value() then holds the
    // reason, ENOENT when there is no such program. `environment`, when not
    // empty, replaces the caller's.
    bool Start(const std::vector<std::string>& argv, const ChildStreams& streams,
               const std::vector<std::string>& environment = {});

    // Waits for the child to end; its exit status, or 128 + the signal that
    // ended it; -1 when there is no child.
    int Wait();

    // Waits at most `seconds`; false when it still runs then.
    bool WaitFor(double seconds, int& status);

    // Sends `signal` to the child if it still runs.
    void Signal(int signal);

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }
    int errno_value() const { return errno_; }

private:
    pid_t pid_ = -1;
    std::string error_;
    int errno_ = 0;
};

// Creates a pipe whose ends are closed on exec; false on failure.
bool MakePipe(int ends[2]);

// The exit status as Wait gives it, from a waitpid status.
int ExitStatusOf(int waitStatus);

}  // namespace inkband::system
