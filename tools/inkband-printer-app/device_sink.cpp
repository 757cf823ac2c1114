/*
 * Puts the write and flush between two readings of the device's metrics, so that success is judged
 * on this chunk alone.
 */
#include "inkband-printer-app/device_sink.h"

#include <string>

namespace inkband::app {

bool DeviceSink::Write(const unsigned char* data, std::size_t length) {
    pappl_devmetrics_t before{};
    papplDeviceGetMetrics(device_, &before);
    const ssize_t written = papplDeviceWrite(device_, data, length);
    papplDeviceFlush(device_);
    pappl_devmetrics_t after{};
    papplDeviceGetMetrics(device_, &after);
    // For 4096 bytes, a count going from 10000 to 13000 fails even when papplDeviceWrite returned
    // 4096.
    if (written < 0 || static_cast<std::size_t>(written) != length || after.write_bytes - before.write_bytes < length) {
        return Fail("cannot write the printer stream to the device (" + std::to_string(after.write_bytes) +
                    " bytes written)");
    }
    return true;
}

}  // namespace inkband::app
