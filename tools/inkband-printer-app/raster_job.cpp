/*
 * Carries PAPPL's raster callbacks over to a push-style print job, and copies documents already in
 * the printer's format straight to the device. StartRasterJob puts a RasterJob in the job's data;
 * the page and line callbacks fetch it, note a cancel and pass the call on; EndRasterJob reports
 * the outcome and deletes it. Failures are kept in the print job's result, and Failed turns them
 * into one message however many callbacks meet them. PrintRawFile uses none of this state.
 */
#include "inkband-printer-app/raster_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "inkband-printer-app/device_sink.h"
#include "inkband-printer-app/document_limit.h"
#include "inkband-printer-app/job_messages.h"
#include "inkband-printer-app/job_request.h"
#include "inkband-printer-app/printer_drivers.h"
#include "printpath/job/print_job.h"
#include "printpath/sources/cups_raster_source.h"
#include "system/whole_io.h"

namespace inkband::app {

namespace {

// One job's module context and stream, from start-job to end-job.
struct RasterJob {
    explicit RasterJob(pappl_device_t* device) : sink(device) {}
    // The print job holds a pointer to this flag, so a RasterJob must not move or be copied while
    // it runs.
    volatile std::sig_atomic_t stop = 0;
    DeviceSink sink;
    printpath::PrintJob print;
    bool told = false;  // the failure is the job's message already
};

// Null when StartRasterJob refused the job before making a context, and again after EndRasterJob;
// the callbacks then return false.
RasterJob* Of(pappl_job_t* job) { return static_cast<RasterJob*>(papplJobGetData(job)); }

// Notes a cancel for the print job, which stops before its next module call.
void NoteCancel(pappl_job_t* job, RasterJob& raster) {
    // The flag is only ever raised, so a cancel once seen stays in force.
    if (papplJobIsCanceled(job)) raster.stop = 1;
}

// The print job's failure as the job's message, once.
bool Failed(pappl_job_t* job, RasterJob& raster, pappl_jreason_t reason = PAPPL_JREASON_NONE) {
    if (!raster.told && !raster.print.result.error.empty()) {
        raster.told = true;
        TellFailure(job, raster.print.result.error, reason);
    }
    return false;
}

}  // namespace

bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device) {
    const kit::CatalogEntry* entry = EntryOfPrinter(papplJobGetPrinter(job));
    // Refusals up to the request happen before anything is allocated, so these paths have no
    // context to clean up.
    if (entry == nullptr || !DocumentWithinLimit(job)) return false;
    printpath::PrintRequest request;
    std::string error;
    if (!ReadJobRequest(job, *options, *entry, false, request, error)) {
        TellFailure(job, error, PAPPL_JREASON_NONE);
        return false;
    }
    auto* raster = new RasterJob(device);
    // The flag is connected and the context stored before StartJob runs, so a failure there
    // already has its place in the job's data.
    raster->print.stop = &raster->stop;
    papplJobSetData(job, raster);
    if (!printpath::StartJob(raster->print, request, *entry, raster->sink)) return Failed(job, *raster);
    return true;
}

bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t*, unsigned page) {
    RasterJob* raster = Of(job);
    if (raster == nullptr) return false;
    NoteCancel(job, *raster);
    if (!printpath::Running(raster->print)) return Failed(job, *raster);
    const kit::CatalogEntry& entry = *raster->print.entry;
    std::string error;
    printpath::PageFormat format;
    // PageDeclared gives only a verdict, so the header is read a second time for the format
    // StartPage needs.
    if (!PageDeclared(papplJobGetPrinter(job), entry, options->header, page, error) ||
        !printpath::FormatFromHeader(options->header, format, error)) {
        // Puts the message into the print job's result, where Failed looks for it.
        printpath::FailJob(raster->print, error);
        return Failed(job, *raster, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    }
    if (!printpath::StartPage(raster->print, format)) {
        return Failed(job, *raster, PAPPL_JREASON_DOCUMENT_UNPRINTABLE_ERROR);
    }
    return true;
}

bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned, const unsigned char* line) {
    RasterJob* raster = Of(job);
    if (raster == nullptr) return false;
    NoteCancel(job, *raster);
    // Failed runs only when the line was not taken, and its false becomes the result.
    return printpath::WriteLine(raster->print, line) || Failed(job, *raster);
}

bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*, unsigned) {
    RasterJob* raster = Of(job);
    if (raster == nullptr) return false;
    NoteCancel(job, *raster);
    return printpath::EndPage(raster->print) || Failed(job, *raster);
}

bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t*) {
    RasterJob* raster = Of(job);
    if (raster == nullptr) return false;
    NoteCancel(job, *raster);
    const printpath::PrintResult& result = printpath::EndJob(raster->print);
    // Copied out because `result` is a reference and may lie within the context deleted below.
    const bool ok = result.ok;
    const bool stopped = result.stopped;
    // Three outcomes: done, with its message; stopped, with no message but still true, since a
    // cancel is no failure; and failed, told here unless an earlier callback has told it.
    if (ok) {
        TellDone(job, result);
    } else if (!stopped) {
        Failed(job, *raster);
    }
    // Cleared before the delete, so Of cannot return a pointer to freed memory.
    papplJobSetData(job, nullptr);
    delete raster;
    return ok || stopped;
}

// The bytes are not interpreted, and no job option is read: settings are whatever the stream
// itself holds.
bool PrintRawFile(pappl_job_t* job, pappl_pr_options_t*, pappl_device_t* device) {
    if (!DocumentWithinLimit(job)) return false;
    const char* filename = papplJobGetFilename(job);
    if (filename == nullptr) {
        TellFailure(job, "the job has no document to print", PAPPL_JREASON_NONE);
        return false;
    }
    const int fd = open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        TellFailure(job, std::string("cannot read the document: ") + std::strerror(errno), PAPPL_JREASON_NONE);
        return false;
    }
    DeviceSink sink(device);
    unsigned char buffer[65536];
    bool ok = true;
    for (;;) {
        // Checked once per block, so a cancel takes effect between blocks of at most 65536 bytes,
        // not at a command's end. It leaves `ok` true, as a stopped raster job does.
        if (papplJobIsCanceled(job)) break;
        const ssize_t count = system::ReadSome(fd, buffer, sizeof buffer);
        if (count == 0) break;
        // The message is made before close, which could change errno.
        if (count < 0) {
            TellFailure(job, std::string("cannot read the document: ") + std::strerror(errno), PAPPL_JREASON_NONE);
            ok = false;
            break;
        }
        if (!sink.Write(buffer, static_cast<std::size_t>(count))) {
            TellFailure(job, sink.error(), PAPPL_JREASON_NONE);
            ok = false;
            break;
        }
    }
    // Every way out of the loop is a break, so the descriptor is closed here in each case.
    close(fd);
    return ok;
}

}  // namespace inkband::app
