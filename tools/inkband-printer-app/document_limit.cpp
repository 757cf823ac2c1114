/*
 * Keeps one limit in bytes for the whole process, enforced by the kernel while files are written
 * and compared with the spooled file's size before printing.
 */
#include "inkband-printer-app/document_limit.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

namespace inkband::app {

namespace {

uint64_t limitBytes = kDefaultDocumentLimitMiB << 20;

}  // namespace

void SetDocumentLimit(uint64_t bytes) {
    limitBytes = bytes;
    // A write past the limit fails (EFBIG) instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit size{};
    getrlimit(RLIMIT_FSIZE, &size);
    // The extra byte lets an oversized document be told from one that just fits: with 1 MiB,
    // writing stops at 1048577 bytes, which DocumentWithinLimit refuses.
    const rlim_t wanted = static_cast<rlim_t>(bytes) + 1;
    if (size.rlim_max == RLIM_INFINITY || size.rlim_max >= wanted) size.rlim_cur = wanted;
    setrlimit(RLIMIT_FSIZE, &size);
}

uint64_t DocumentLimit() { return limitBytes; }

std::string DocumentLimitText() {
    const uint64_t mib = limitBytes >> 20;
    return "the document is larger than the limit of " +
           (mib << 20 == limitBytes ? std::to_string(mib) + " MiB" : std::to_string(limitBytes) + " bytes");
}

bool DocumentWithinLimit(pappl_job_t* job) {
    struct stat info{};
    const char* file = papplJobGetFilename(job);
    // A missing or unreadable file passes, as its size is unknown; FilterDocument tests for a
    // missing name itself.
    if (file == nullptr || stat(file, &info) != 0 || static_cast<uint64_t>(info.st_size) <= limitBytes) return true;
    papplJobSetMessage(job, "%s", DocumentLimitText().c_str());
    papplJobSetReasons(job, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR, PAPPL_JREASON_NONE);
    return false;
}

}  // namespace inkband::app
