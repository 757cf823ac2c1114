// Whether a decoded stream is one whole job, page by page: what the wire
// format alone does not say. It listens to the stream decoder and stops it
// at the first thing no complete job of the module holds:
//
//   every job begins with a job header, and the form feed byte comes only
//     right after the job header of a form-feed job that printed no page,
//     as the job's last byte;
//   standard job: each page begins with its job header and holds no other;
//     a page's first band follows a plane-set command of the same page (page
//     setup forgets the last plane set);
//   form-feed job: each page ends with its form feed's job header, after
//     which comes at most the page's last band;
//   the stream does not stop after a plane-set command (the band it
//     announces is missing), and a standard job's last page is more than a
//     bare job header (nothing shows that it ended) unless the page index
//     lists the job's pages;
//   with a page index: the pages begin at its offsets, the first at 0, each
//     at a command boundary; a page's job header has its entry's band
//     height, its plane sets name only its entry's planes, and no page has
//     ink below its lines or beyond its width.
//
// A standard job's stream does not mark the end of its last page: a stream
// cut just after a whole band reads as a job whose last bands are blank, and
// one cut after a raster skip as a page whose last line was blank in every
// plane (such a line opens its band with a skip, and the band is never sent).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inspection/plane_pixels.h"
#include "kit/mode_catalog.h"
#include "kit/page_index.h"

namespace inkband::inspect {

enum class JobKind { kStandard, kFormFeed };

struct JobExpectations {
    // From the page index or the command line; none: a standard job, unless
    // the stream is a form-feed job without pages.
    std::optional<JobKind> kind;
    const kit::PageIndex* index = nullptr;
    const kit::CatalogEntry* entry = nullptr;  // the entry of every page, without an index
};

struct PageSummary {
    std::size_t number = 0;  // from 1
    uint64_t offset = 0;     // where its first command begins
    uint64_t bytes = 0;
    const kit::CatalogEntry* entry = nullptr;  // when known
    int32_t width = -1;      // pixels and lines from the index, -1 unknown
    int32_t lines = -1;
    int64_t jobHeaders = 0;
    int64_t planeSets = 0;
    int64_t bandsSent = 0;
    int64_t bandsSkipped = 0;    // by raster skips
    int64_t skipCommands = 0;
    std::optional<uint64_t> formFeed;  // a form-feed job's page: its form feed's job header
    std::map<unsigned char, int64_t> linesWithData;  // per plane letter as sent
    int64_t endLine = 0;         // one past the last line of the last band sent
    int64_t inkWidth = 0;        // one past the last pixel with ink (when the entry is known)
};

struct JobSummary {
    JobKind kind = JobKind::kStandard;
    bool pagesApart = true;      // false: a form-feed job without an index, read as one run
    bool noPages = false;        // a form-feed job that printed no page
    std::size_t pages = 0;
    uint64_t bytes = 0;
};

class JobCheck : public decoder::StreamListener {
public:
    // `onPage` sees each page's summary when the page ends.
    JobCheck(decoder::StreamDecoder& decoder, const JobExpectations& expect,
             std::function<void(const PageSummary&)> onPage = {});

    // How the decoder must be set up for this job's pages.
    void Configure();
    // After the decoder's Finish (whatever it returned): the end-of-job
    // checks, and the last page's summary.
    void Finish();
    const JobSummary& summary() const { return summary_; }

    void OnPageStart(std::size_t page, uint64_t offset) override;
    void OnJobHeader(uint64_t offset, int linesPerBand) override;
    void OnPlaneSet(uint64_t offset, const std::vector<unsigned char>& letters) override;
    void OnRasterSkip(uint64_t offset, int bands) override;
    void OnFormFeed(uint64_t offset) override;
    void OnBandCommand(uint64_t offset, std::size_t planeIndex, unsigned char letter, int64_t band) override;
    void OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) override;
    void OnBandComplete(int64_t band) override;

private:
    void Broken(uint64_t offset, const std::string& why) { decoder_.Stop(offset, why); }
    void Incomplete(uint64_t offset, const std::string& why) { decoder_.Stop(offset, why, true); }
    // Checks the command at `offset` that is not a job header: none may come
    // first, in the stream or, in a standard job, in a page.
    bool NotFirst(uint64_t offset, const char* what);
    bool AfterFormFeed(uint64_t offset);
    void EndPage(uint64_t endOffset);
    std::string PageName() const;

    decoder::StreamDecoder& decoder_;
    JobExpectations expect_;
    std::function<void(const PageSummary&)> onPage_;
    JobSummary summary_;

    PageSummary page_;
    std::optional<PlanePixels> pixels_;  // the page's entry, when known
    bool pageOpen_ = false;
    bool commandSeen_ = false;           // in the stream
    bool pageCommandSeen_ = false;       // in the page
    bool planeSetInPage_ = false;
    std::optional<uint64_t> lastHeader_;  // the page's (or run's) last job header
    int64_t bandsAfterHeader_ = 0;
    std::optional<uint64_t> formFeedByte_;
    uint64_t bandOffset_ = 0;             // the band command being read
    uint64_t bandStart_ = 0;              // the band's first band command
    std::size_t bandPlanes_ = 0;          // its band commands so far
    std::size_t planeSetSize_ = 0;
    int linesPerBand_ = 0;
};

}  // namespace inkband::inspect
