/*
 * Judges a print job's captured stream by decoding it afresh, and reports each broken expectation
 * through CheckFailed. A completed job is also held to its own page index and catalog entry, while
 * a refused one needs a reason and a stream that is well formed as far as it goes.
 */
#include "printed_job_check.h"

#include <string>

#include "decoder/stream_decoder.h"
#include "fuzz_targets.h"
#include "inspection/job_check.h"

namespace inkband::fuzz {

namespace {

void Require(bool condition, const char* what) {
    if (!condition) CheckFailed(what);
}

}  // namespace

void CheckCompletedJob(const std::vector<unsigned char>& stream, const printpath::PrintResult& result,
                       const kit::CatalogEntry& entry, bool formFeed) {
    Require(result.error.empty(), "a completed job reported an error");
    Require(result.pages >= 1, "a completed job printed no page");
    Require(result.index.pages.size() == static_cast<std::size_t>(result.pages),
            "the page index does not list every page printed");
    Require(result.stream.bytes == stream.size(), "the job counted other bytes than it sent");
    decoder::StreamDecoder decoder;
    inspect::JobExpectations expect;
    expect.kind = formFeed ? inspect::JobKind::kFormFeed : inspect::JobKind::kStandard;
    expect.index = &result.index;
    expect.entry = &entry;
    inspect::JobCheck check(decoder, expect);
    // The listener is attached and the check configured before any byte is fed. The decoder's
    // verdict and the page count are read only after Finish.
    decoder.SetListener(&check);
    check.Configure();
    decoder.Feed(stream.data(), stream.size());
    check.Finish();
    if (!decoder.ok()) CheckFailed(("a completed job's stream does not pass: " + decoder.error()).c_str());
    Require(check.summary().pages == result.index.pages.size(), "the stream holds other pages than the index");
}

void CheckRefusedJob(const std::vector<unsigned char>& stream, const printpath::PrintResult& result) {
    Require(!result.error.empty(), "a job was refused without a reason");
    Require(!result.stopped, "a job without a stop flag stopped");
    decoder::StreamDecoder decoder;
    decoder.Feed(stream.data(), stream.size());
    decoder.Finish();
    // A refused job may end inside a command, so a decoder that is merely incomplete passes; any
    // other failure is reported with the decoder's message.
    if (!decoder.ok() && !decoder.incomplete()) {
        CheckFailed(("a refused job's stream breaks the wire format: " + decoder.error()).c_str());
    }
}

}  // namespace inkband::fuzz
