// The stop flag of a program whose job stops between two module calls when
// it is told to (SIGINT, SIGTERM): the handler notes the signal, passes it
// on to the children it was given, and, while files are named to it
// (outputs not yet complete), removes them and ends the program by the
// signal at once.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <initializer_list>

namespace inkband::system {

// The signal that asked the program to stop, 0 while none has.
extern volatile std::sig_atomic_t stopSignal;

// Has the handler run on each of `signals`, without restarting the call it
// interrupts (a blocked read returns, and the program can look at the flag),
// and ignores SIGPIPE, so that a reader that goes away shows as a failed
// write.
void StopOnSignals(std::initializer_list<int> signals);

// While file `slot` (0 to kRemovedOnStop - 1) is not null, a stop removes
// it and ends the program by the signal. The string must stay put until it is taken back
// (null).
inline constexpr int kRemovedOnStop = 4;
void RemoveOnStop(int slot, const char* path);

// Child `slot` (0 or 1) gets SIGTERM when the program is told to stop; -1
// takes it back.
void PassStopTo(int slot, pid_t child);

// Ends the program by the signal in stopSignal, as if it had not been
// caught (for its parent to see).
[[noreturn]] void EndByStopSignal();

}  // namespace inkband::system
