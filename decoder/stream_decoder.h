// Decoding a printer stream: every command is parsed and checked against the
// wire format, and each plane's raster is rebuilt line by line. The decoder
// keeps its own copy of the wire format on purpose and shares no code with
// the module's writers: it is the independent check of them.
//
// Checked: command frames and parameter lengths; the job header (band height
// 8 or 16); raster skips of 1 to 32,767 bands; only the eight legal plane-set
// sequences; a band command's length equal to its body; a body of exactly
// one record per line of the band (or empty, a plane with no data); records
// made of well-formed run-length groups that never run past the body; every
// band complete (one band command per plane of the plane set) before the
// next command. The first broken rule is reported with its byte offset.
//
// The decoder is fed the stream in pieces of any size as they come and keeps
// only the command it is reading (at most 65,540 bytes): what it decodes goes
// to a listener, which keeps what it needs. DecodeStream below is the whole-
// stream form that keeps every page's lines.
//
// Nothing in a form-feed job's stream marks where a page ends (the form
// feed's job header comes before the page's last band), so page boundaries
// are the caller's: byte offsets at which a new page starts, each at a
// command boundary. In a standard job every page begins with its job header,
// and the decoder can be told to start a page at each one. Otherwise the
// stream is read as one page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace inkband::decoder {

using Line = std::vector<unsigned char>;

struct StreamStats {
    int64_t jobHeaders = 0;
    int64_t planeSets = 0;
    int64_t bandsSent = 0;       // bands with a band command per plane
    int64_t bandCommands = 0;
    int64_t skipCommands = 0;
    int64_t bandsSkipped = 0;    // sum of the raster skip counts
    int64_t formFeeds = 0;
    int linesPerBand = 0;        // of the last job header
};

// What the decoder has read, told as it goes. Offsets are stream bytes from
// the start of the stream. A listener may end the decode from any of these
// calls with StreamDecoder::Stop.
class StreamListener {
public:
    virtual ~StreamListener() = default;
    // Page `page` (0 for the first) begins at `offset`; page 0 is announced
    // before anything else.
    virtual void OnPageStart(std::size_t /*page*/, uint64_t /*offset*/) {}
    virtual void OnJobHeader(uint64_t /*offset*/, int /*linesPerBand*/) {}
    virtual void OnPlaneSet(uint64_t /*offset*/, const std::vector<unsigned char>& /*letters*/) {}
    virtual void OnRasterSkip(uint64_t /*offset*/, int /*bands*/) {}
    virtual void OnFormFeed(uint64_t /*offset*/) {}
    // A band command for plane `planeIndex` of the plane set (`letter`), at
    // band `band` of the page; its lines follow through OnLine.
    virtual void OnBandCommand(uint64_t /*offset*/, std::size_t /*planeIndex*/, unsigned char /*letter*/,
                               int64_t /*band*/) {}
    // A line with data: raster line `lineNumber` of the page, its bytes up to
    // the last non-zero one.
    virtual void OnLine(unsigned char /*letter*/, int64_t /*lineNumber*/, const unsigned char* /*bytes*/,
                        std::size_t /*length*/) {}
    // Every plane of the set has sent its band command for band `band`.
    virtual void OnBandComplete(int64_t /*band*/) {}
};

// The kinds of command, for StreamDecoder::LastCommand.
enum class CommandKind { kNone, kJobHeader, kPlaneSet, kRasterSkip, kBand, kFormFeed };

class StreamDecoder {
public:
    explicit StreamDecoder(StreamListener* listener = nullptr);
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Who hears what is decoded (null: nobody). Set before the first Feed.
    void SetListener(StreamListener* listener) { listener_ = listener != nullptr ? listener : &none_; }

    // Byte offsets at which pages begin, in any order (0 is the first page
    // and needs no entry). Each must fall on a command boundary outside a
    // band, and not beyond the stream's end. Set before the first Feed.
    void SetPageStarts(std::vector<uint64_t> starts);
    // Every job header after the first begins a new page (a standard job).
    void SetHeadersStartPages(bool on) { headersStartPages_ = on; }

    // Reads the next `length` bytes of the stream. False once the stream has
    // broken a rule or a listener stopped the decode; later calls do nothing.
    bool Feed(const unsigned char* data, std::size_t length);
    // The stream ends here. False when it ends inside a command or a band,
    // or before a page start it was given (the stream is incomplete), or
    // when the decode had already failed.
    bool Finish();

    // Ends the decode with `why` at `offset`, unless it failed already.
    // `incomplete`: the stream stops early rather than breaking a rule.
    void Stop(uint64_t offset, const std::string& why, bool incomplete = false);

    bool ok() const { return ok_; }
    bool incomplete() const { return incomplete_; }
    uint64_t errorOffset() const { return errorOffset_; }
    const std::string& error() const { return error_; }    // the reason, then "at offset N"
    const std::string& reason() const { return reason_; }  // the reason alone
    const StreamStats& stats() const { return stats_; }

    uint64_t offset() const { return offset_; }           // bytes read so far
    std::size_t page() const { return page_; }           // the page being read
    int64_t band() const { return band_; }                // band position on the page
    int linesPerBand() const { return linesPerBand_; }
    bool InsideBand() const { return bandPlane_ != 0; }
    // The last whole command read, and where it began.
    CommandKind LastCommand() const { return lastCommand_; }
    uint64_t LastCommandOffset() const { return lastCommandOffset_; }
    // The command cut short at the end of the stream: where it began and how
    // many of its bytes came (0 when the stream ended between commands).
    uint64_t PendingOffset() const { return commandOffset_; }
    std::size_t PendingBytes() const { return command_.size(); }
    // The whole size of that command, 0 while its frame is cut short.
    std::size_t PendingSize() const;

private:
    bool Fail(uint64_t offset, const std::string& why, bool incomplete = false);
    bool MidBand(uint64_t offset, const char* what);
    bool PageStartsAt(uint64_t offset);
    void StartPage(uint64_t offset);
    // The bytes of the command still missing, or 0 once it is whole; false
    // when what came so far already breaks a rule.
    bool CommandNeeds(std::size_t& missing);
    bool Command();
    bool Band(uint64_t offset, const unsigned char* body, std::size_t bodyLength);

    StreamListener* listener_;
    StreamListener none_;
    bool ok_ = true;
    bool incomplete_ = false;
    uint64_t errorOffset_ = 0;
    std::string error_;
    std::string reason_;
    StreamStats stats_;

    std::vector<uint64_t> pageStarts_;
    std::size_t nextPageStart_ = 0;
    bool headersStartPages_ = false;
    bool started_ = false;

    uint64_t offset_ = 0;           // stream bytes consumed
    uint64_t commandOffset_ = 0;    // where the command being read began
    std::vector<unsigned char> command_;  // its bytes so far
    CommandKind lastCommand_ = CommandKind::kNone;
    uint64_t lastCommandOffset_ = 0;

    std::size_t page_ = 0;
    uint64_t pageStartOffset_ = 0;         // where the page being read began
    int linesPerBand_ = 0;
    std::vector<unsigned char> planeSet_;  // letters of the current plane set
    std::size_t bandPlane_ = 0;            // planes of the current band sent so far
    int64_t band_ = 0;                     // band position on the page
    Line record_;                          // a line record's bytes, reused
};

// ---------------------------------------------------------------------------
// The whole stream at once, every page's lines kept.

struct DecodedPage {
    // Plane letter (as sent in the plane-set command, e.g. 'C', 'k', 0xC3) to
    // the page's lines with data: raster line number to its bytes, up to the
    // last non-zero byte.
    std::map<unsigned char, std::map<int64_t, Line>> planes;
};

struct StreamDecode {
    bool ok = true;
    std::size_t errorOffset = 0;
    std::string error;
    StreamStats stats;
    std::vector<DecodedPage> pages;
};

// Decodes `length` bytes; `pageStarts` are the offsets at which pages begin
// (none: one page).
StreamDecode DecodeStream(const unsigned char* data, std::size_t length,
                          const std::vector<std::size_t>& pageStarts = {});

// A line with trailing zero bytes removed: what a record carries.
Line TrimTrailingZeros(const unsigned char* bytes, std::size_t length);

}  // namespace inkband::decoder
