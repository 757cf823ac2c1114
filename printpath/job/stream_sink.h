// Where the printer stream goes: each chunk is written as the module hands
// it out, before the completion call that reuses its buffer, so a job of
// any length runs in constant memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "printpath/sources/error_holder.h"

namespace inkband::printpath {

class StreamSink : public ErrorHolder {
public:
    virtual ~StreamSink() = default;
    // Writes all `length` bytes; false on a failure (error() says what).
    virtual bool Write(const unsigned char* data, std::size_t length) = 0;

protected:
    bool Fail(const std::string& what) {
        SetError(what);
        return false;
    }
};

// Writes to a descriptor (standard output), which stays the caller's.
class DescriptorSink : public StreamSink {
public:
    DescriptorSink(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    bool Write(const unsigned char* data, std::size_t length) override;

private:
    int fd_;
    std::string name_;
};

// Keeps the stream in memory (tests, and hosts that send it on themselves).
class MemorySink : public StreamSink {
public:
    bool Write(const unsigned char* data, std::size_t length) override {
        bytes.insert(bytes.end(), data, data + length);
        return true;
    }
    std::vector<unsigned char> bytes;
};

// Writes a file so that nothing that looks complete appears before the job
// is: the stream goes to a hidden temporary file beside it ".NAME.XXXXXX",
// which Commit renames to the file's name; Discard (or the destructor,
// without a Commit) removes it. A path that names something other than a
// regular file (a device, a pipe) is written directly.
class FileSink : public StreamSink {
public:
    explicit FileSink(std::string path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    // Creates the temporary file; false with error().
    bool Open();
    bool Write(const unsigned char* data, std::size_t length) override;
    // Closes the file and gives it its name; false with error().
    bool Commit();
    // Removes the temporary file.
    void Discard();

    // The temporary file's path while it exists ("" otherwise), for a signal
    // handler to unlink: a NUL-terminated buffer that stays put.
    const char* temporaryPath() const { return temporary_; }

private:
    std::string path_;
    int fd_ = -1;
    bool direct_ = false;
    char temporary_[4096] = {};
};

}  // namespace inkband::printpath
