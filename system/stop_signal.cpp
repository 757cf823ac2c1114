/*
 * Shares the stop state between the program and its signal handler through file-level variables.
 * The program fills the slots with RemoveOnStop and PassStopTo, and OnStop reads them when a
 * signal arrives. With no file named, OnStop returns and the program ends itself later through
 * EndByStopSignal.
 */
#include "system/stop_signal.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace inkband::system {

volatile std::sig_atomic_t stopSignal = 0;

namespace {

const char* volatile removeOnStop[kRemovedOnStop] = {};
volatile pid_t children[2] = {-1, -1};

extern "C" void OnStop(int signal) {
    stopSignal = signal;
    for (const pid_t child : children) {
        if (child > 0) kill(child, SIGTERM);
    }
    bool removed = false;
    for (const char* path : removeOnStop) {
        if (path == nullptr) continue;
        unlink(path);
        removed = true;
    }
    if (removed) {
        std::signal(signal, SIG_DFL);
        // The signal is blocked while its own handler runs, so this one is delivered, with the
        // default action, as the handler returns.
        raise(signal);
    }
}

}  // namespace

void StopOnSignals(std::initializer_list<int> signals) {
    for (const int signal : signals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = OnStop;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
}

void RemoveOnStop(int slot, const char* path) { removeOnStop[slot] = path; }

void PassStopTo(int slot, pid_t child) { children[slot] = child; }

void EndByStopSignal() {
    const int signal = static_cast<int>(stopSignal);
    std::signal(signal, SIG_DFL);
    raise(signal);
    std::_Exit(128 + signal);
}

}  // namespace inkband::system
