// The printer stream to a PAPPL device (a file, a USB printer, a socket):
// each chunk is written and flushed before the completion that reuses its
// buffer, and a write that does not reach the device fails the job. PAPPL
// buffers writes and tells of a failed flush only in its log, so the
// device's byte count shows whether the chunk got there.
#pragma once

#include <pappl/pappl.h>

#include "printpath/job/stream_sink.h"

namespace inkband::app {

class DeviceSink : public printpath::StreamSink {
public:
    explicit DeviceSink(pappl_device_t* device) : device_(device) {}
    bool Write(const unsigned char* data, std::size_t length) override;

private:
    pappl_device_t* device_;
};

}  // namespace inkband::app
