// Reads and writes on descriptors that a signal may interrupt: each is
// retried until it is done or really fails. And a whole input copied into
// a temporary file, for a program that must read it twice or give it to
// another program by name.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <string>

namespace inkband::system {

// Up to `length` bytes into `buffer`: the count, 0 at the end, -1 on a
// failure (errno says which).
ssize_t ReadSome(int fd, void* buffer, std::size_t length);

// All `length` bytes; false on a failure (errno says which).
bool WriteAll(int fd, const void* data, std::size_t length);

enum class CopyEnd { kDone, kReadFailed, kWriteFailed, kStopped };

// Everything `from` holds, to its end, written to `to`. A failure leaves its
// reason in errno; a stop flag that turns non-zero (may be null) ends the
// copy between two reads.
CopyEnd CopyAll(int from, int to, const volatile std::sig_atomic_t* stop = nullptr);

// A new file "STEM.XXXXXX" in TMPDIR (an absolute folder), else /tmp,
// readable and writable by its owner only and closed on exec: its
// descriptor, with its path in `path`; -1 with errno on a failure.
int MakeTemporaryFile(const std::string& stem, std::string& path);

}  // namespace inkband::system
