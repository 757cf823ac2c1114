/*
 * Turns a printer stream, fed in pieces of any size, into listener calls, and stops at the first
 * broken rule. Feed gathers one command at a time in command_, with CommandNeeds saying how many
 * bytes to take next. Once the command is whole, Command acts on it and hands a band body to Band,
 * which decodes the line records. Page starts are settled between commands, before the next one is
 * read. Every failure, a listener's Stop included, goes through Fail and clears ok_, so ok_ is
 * tested again after callbacks. Finish must follow the last Feed, since only it can tell that the
 * stream ended too early.
 */
#include "decoder/stream_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoder/command_bytes.h"
#include "decoder/run_length_decoder.h"

namespace inkband::decoder {

namespace {

// These five bytes must follow the job start's single parameter, at indexes 6 to 10 of the
// gathered job header. The band height itself comes next, at index 11.
const unsigned char kBandHeightCommand[5] = {kEsc, kOpen, kBandHeight, 0x01, 0x00};

// The legal plane-set parameter strings.
const std::vector<std::vector<unsigned char>> kPlaneSets = {
    {'K'},
    {'k'},
    {'K', 'k'},
    {'C', 'M', 'Y', 'K'},
    {'C', 'M', 'Y', 'k'},
    {'C', 'M', 'Y', 'K', 'k'},
    {'C', 'M', 'Y', 'k', 'H'},
    {'C', 'M', 'Y', 'k', 'H', 0xC3, 0xCD, 0xD9, 0xEB, 0xC8},
};

// The length is sent low byte first: 0x2C 0x01 means 0x012C, or 300 bytes. The caller must already
// hold all five frame bytes.
std::size_t ParameterLength(const unsigned char* command) {
    return static_cast<std::size_t>(command[3] | (command[4] << 8));
}

}  // namespace

// A null listener is replaced by none_, whose callbacks do nothing, so no call site tests for
// null. Because listener_ can point into the object itself, a copied decoder would point at the
// other one's member.
StreamDecoder::StreamDecoder(StreamListener* listener) : listener_(listener != nullptr ? listener : &none_) {}

void StreamDecoder::SetPageStarts(std::vector<uint64_t> starts) {
    // PageStartsAt walks the list once with a single cursor, which works only in ascending order.
    // A repeated offset stays in the list.
    std::sort(starts.begin(), starts.end());
    pageStarts_ = std::move(starts);
    nextPageStart_ = 0;
}

void StreamDecoder::Stop(uint64_t offset, const std::string& why, bool incomplete) { Fail(offset, why, incomplete); }

// Only the first failure is recorded, so an error raised while unwinding cannot hide the cause.
// The result is always false, which lets callers write return Fail(...).
bool StreamDecoder::Fail(uint64_t offset, const std::string& why, bool incomplete) {
    if (ok_) {
        ok_ = false;
        incomplete_ = incomplete;
        errorOffset_ = offset;
        reason_ = why;
        error_ = why + " at offset " + std::to_string(offset);
    }
    return false;
}

// Returns true when no band is open, which is the good case; otherwise it fails. With the set C M
// Y K and two band commands read, the message says "2 of 4 planes sent".
bool StreamDecoder::MidBand(uint64_t offset, const char* what) {
    if (bandPlane_ == 0) return true;
    return Fail(offset, std::string(what) + " inside a band (" + std::to_string(bandPlane_) + " of " +
                            std::to_string(planeSet_.size()) + " planes sent)");
}

// Restarting band_ at 0 makes line numbers count from the top of the new page. The band height and
// plane set carry over from the page before.
void StreamDecoder::StartPage(uint64_t offset) {
    ++page_;
    pageStartOffset_ = offset;
    band_ = 0;
    listener_->OnPageStart(page_, offset);
}

// The page starts up to `offset`, a command boundary: each must be exactly
// here, since one below it fell inside the command just read.
bool StreamDecoder::PageStartsAt(uint64_t offset) {
    // Page 0 is announced on the first call, whether that comes from Feed or, for an empty stream,
    // from Finish. The listener may stop the decode right there.
    if (!started_) {
        started_ = true;
        listener_->OnPageStart(0, 0);
        if (!ok_) return false;
    }
    while (nextPageStart_ < pageStarts_.size() && pageStarts_[nextPageStart_] <= offset) {
        const uint64_t start = pageStarts_[nextPageStart_];
        if (start < offset) {
            return Fail(start, "page start " + std::to_string(start) + " is no command boundary: it lies inside the command at offset " +
                                   std::to_string(lastCommandOffset_));
        }
        // An entry of 0 names the first page, which is already announced, so it is only stepped
        // over.
        if (start != 0) {
            if (!MidBand(offset, "page end")) return false;
            StartPage(offset);
            if (!ok_) return false;
        }
        ++nextPageStart_;
    }
    return true;
}

// Works in stages, because each part tells how much follows: up to the letter, up to the end of
// the frame, then the parameters. For a raster skip fed in one piece, the calls after 1, 3, 5 and
// 7 bytes ask for 2, 2, 2 and 0 more. The checks run at every stage, so a bad command fails before
// its parameters are gathered.
bool StreamDecoder::CommandNeeds(std::size_t& missing) {
    const unsigned char* command = command_.data();
    const std::size_t have = command_.size();
    if (have >= 2 && command[1] != kOpen) return Fail(commandOffset_, "ESC not followed by '('");
    if (have < 3) {
        missing = 3 - have;
        return true;
    }
    const unsigned char letter = command[2];
    // A band command is the only one allowed while planes of the current band are still owed. The
    // band height command is valid only as the tail of a job header, so meeting it as a command of
    // its own is an error.
    switch (letter) {
        case kJobStart:
            if (!MidBand(commandOffset_, "job header")) return false;
            break;
        case kRasterSkip:
            if (!MidBand(commandOffset_, "raster skip")) return false;
            break;
        case kPlaneSet:
            if (!MidBand(commandOffset_, "plane set")) return false;
            break;
        case kBand:
            break;
        case kBandHeight:
            return Fail(commandOffset_, "ESC ( J outside a job header");
        default:
            return Fail(commandOffset_, "unknown command letter " + std::to_string(letter));
    }
    if (have < kFrameBytes) {
        missing = kFrameBytes - have;
        return true;
    }
    const std::size_t parameters = ParameterLength(command);
    std::size_t total = kFrameBytes + parameters;
    if (letter == kJobStart) {
        if (parameters != 1 || (have > 5 && command[5] != 0x01)) {
            return Fail(commandOffset_, "ESC ( I must carry the one byte 01");
        }
        // Compares as many of the following command's bytes as have arrived, so a mismatch shows
        // up even when the header is split across pieces.
        for (std::size_t i = 6; i < have && i < 11; ++i) {
            if (command[i] != kBandHeightCommand[i - 6]) return Fail(commandOffset_ + 6, "ESC ( I not followed by ESC ( J");
        }
        // The job start and the band height command are gathered as one unit. Its own length would
        // end the command at 6 bytes, before the height that Command reads at index 11.
        total = kJobHeaderBytes;
    } else if (letter == kRasterSkip && parameters != 2) {
        return Fail(commandOffset_, "raster skip with " + std::to_string(parameters) + " bytes");
    }
    // This cannot go below zero, since Feed never takes more bytes than were last asked for.
    missing = total - have;
    return true;
}

// Reads one plane of one band. Lines reach the listener as they are decoded, so some may already
// have been reported when a later record fails. An empty body is valid and only counts the plane
// as sent.
bool StreamDecoder::Band(uint64_t offset, const unsigned char* body, std::size_t bodyLength) {
    if (linesPerBand_ == 0) return Fail(offset, "band command before any job header");
    if (planeSet_.empty()) return Fail(offset, "band command before any plane set");
    const unsigned char letter = planeSet_[bandPlane_];
    listener_->OnBandCommand(offset, bandPlane_, letter, band_);
    if (!ok_) return false;
    std::size_t position = 0;
    int records = 0;
    const uint64_t bodyOffset = offset + kFrameBytes;
    while (position < bodyLength) {
        if (records == linesPerBand_) {
            return Fail(bodyOffset + position, "more than " + std::to_string(linesPerBand_) + " records in a band");
        }
        // DecodeLineRecord appends, so the previous record must be cleared first.
        record_.clear();
        const DecodeResult decoded = DecodeLineRecord(body, bodyLength, position, record_);
        // The decoder's error offset counts from the start of the body, hence the shift to a
        // stream offset.
        if (!decoded.ok) return Fail(bodyOffset + decoded.errorOffset, "line record: " + decoded.error);
        std::size_t length = record_.size();
        while (length > 0 && record_[length - 1] == 0) --length;
        if (length > 0) {
            listener_->OnLine(letter, band_ * linesPerBand_ + records, record_.data(), length);
            if (!ok_) return false;
        }
        position += decoded.consumed;
        ++records;
    }
    // Too many records were refused in the loop, so this catches a body that stops short.
    if (records != 0 && records != linesPerBand_) {
        return Fail(offset, "band body holds " + std::to_string(records) + " records, not " +
                                std::to_string(linesPerBand_));
    }
    ++stats_.bandCommands;
    // The band position moves only after the last plane, so all planes of a band share the same
    // line numbers.
    if (++bandPlane_ == planeSet_.size()) {
        bandPlane_ = 0;
        ++stats_.bandsSent;
        listener_->OnBandComplete(band_);
        ++band_;
    }
    return ok_;
}

// The whole command in command_, its first checks passed.
bool StreamDecoder::Command() {
    const unsigned char* command = command_.data();
    const uint64_t offset = commandOffset_;
    const unsigned char* p = command + kFrameBytes;
    const std::size_t parameters = ParameterLength(command);
    CommandKind kind = CommandKind::kNone;
    switch (command[2]) {
        case kJobStart: {
            const int height = command[11];
            if (height != 8 && height != 16) {
                return Fail(offset + 11, "band height " + std::to_string(height) + " is not 8 or 16");
            }
            linesPerBand_ = height;
            stats_.linesPerBand = height;
            // The offset test keeps a header from opening a second page where a given page start
            // has just opened one. The page is opened first so that the listener hears of it
            // before the header.
            if (headersStartPages_ && stats_.jobHeaders > 0 && pageStartOffset_ != offset) StartPage(offset);
            ++stats_.jobHeaders;
            listener_->OnJobHeader(offset, height);
            kind = CommandKind::kJobHeader;
            break;
        }
        case kRasterSkip: {
            // This count is sent high byte first, unlike the frame length: 0x01 0x2C is 300 bands.
            // CommandNeeds has already made sure that both bytes exist.
            const int count = (p[0] << 8) | p[1];
            if (count < 1 || count > 32767) return Fail(offset, "raster skip of " + std::to_string(count) + " bands");
            if (linesPerBand_ == 0) return Fail(offset, "raster skip before any job header");
            band_ += count;
            ++stats_.skipCommands;
            stats_.bandsSkipped += count;
            listener_->OnRasterSkip(offset, count);
            kind = CommandKind::kRasterSkip;
            break;
        }
        case kPlaneSet: {
            std::vector<unsigned char> letters(p, p + parameters);
            // The letters must match a legal set in order as well as content, so k before K is
            // refused.
            if (std::find(kPlaneSets.begin(), kPlaneSets.end(), letters) == kPlaneSets.end()) {
                return Fail(offset, "plane set of " + std::to_string(parameters) + " letters is not a legal one");
            }
            planeSet_ = std::move(letters);
            ++stats_.planeSets;
            listener_->OnPlaneSet(offset, planeSet_);
            kind = CommandKind::kPlaneSet;
            break;
        }
        case kBand:
            if (!Band(offset, p, parameters)) return false;
            kind = CommandKind::kBand;
            break;
        default:
            return Fail(offset, "unknown command letter " + std::to_string(command[2]));
    }
    lastCommand_ = kind;
    lastCommandOffset_ = offset;
    return ok_;
}

bool StreamDecoder::Feed(const unsigned char* data, std::size_t length) {
    std::size_t position = 0;
    while (ok_ && position < length) {
        // An empty command_ means the stream stands at a command boundary, the one place where a
        // page may start or a form feed may occur.
        if (command_.empty()) {
            if (!PageStartsAt(offset_)) return false;
            const unsigned char byte = data[position];
            if (byte == kFormFeed) {
                if (!MidBand(offset_, "form feed")) return false;
                ++stats_.formFeeds;
                listener_->OnFormFeed(offset_);
                lastCommand_ = CommandKind::kFormFeed;
                lastCommandOffset_ = offset_;
                ++offset_;
                ++position;
                continue;
            }
            if (byte != kEsc) return Fail(offset_, "byte " + std::to_string(byte) + " where a command should start");
            commandOffset_ = offset_;
            if (command_.capacity() == 0) command_.reserve(kFrameBytes + 65535);
        }
        // One byte is always still owed here, even when a command resumes from an earlier piece.
        // CommandNeeds then replaces this with the real count.
        std::size_t missing = 1;
        while (missing > 0 && position < length) {
            const std::size_t take = std::min(missing, length - position);
            command_.insert(command_.end(), data + position, data + position + take);
            position += take;
            offset_ += take;
            if (!CommandNeeds(missing)) return false;
        }
        if (missing > 0) break;
        // Checked before Command runs, so the listener hears nothing of a command that a page
        // start cuts through. For a 7-byte command at offset 100, a start at 103 fails, while 107
        // is the next boundary.
        if (nextPageStart_ < pageStarts_.size() && pageStarts_[nextPageStart_] > commandOffset_ &&
            pageStarts_[nextPageStart_] < offset_) {
            const uint64_t start = pageStarts_[nextPageStart_];
            return Fail(start, "page start " + std::to_string(start) +
                                   " is no command boundary: it lies inside the command at offset " +
                                   std::to_string(commandOffset_));
        }
        const bool done = Command();
        // Cleared only now, because Command and Band read their parameters straight from this
        // buffer.
        command_.clear();
        if (!done) return false;
    }
    return ok_;
}

std::size_t StreamDecoder::PendingSize() const {
    if (command_.size() < kFrameBytes) return 0;
    return command_[2] == kJobStart ? kJobHeaderBytes : kFrameBytes + ParameterLength(command_.data());
}

bool StreamDecoder::Finish() {
    if (!ok_) return false;
    if (!command_.empty()) {
        const std::size_t have = command_.size();
        if (have < kFrameBytes) return Fail(commandOffset_, "command frame cut short", true);
        if (have < kFrameBytes + ParameterLength(command_.data())) {
            return Fail(commandOffset_, "command parameters run past the stream", true);
        }
        // Any other command with all its parameters would already have run, so what remains here
        // is a job header lacking part of its second command.
        return Fail(commandOffset_ + 6, "ESC ( I not followed by ESC ( J", true);
    }
    if (bandPlane_ != 0) return Fail(offset_, "stream ends inside a band", true);
    // A page start equal to the stream's length is accepted here and opens a last page without
    // lines.
    if (!PageStartsAt(offset_)) return false;
    if (nextPageStart_ < pageStarts_.size()) {
        const uint64_t start = pageStarts_[nextPageStart_];
        return Fail(offset_, "the stream ends before page start " + std::to_string(start), true);
    }
    return true;
}

// ---------------------------------------------------------------------------

namespace {

// Keeps every page's lines.
struct PageCollector : StreamListener {
    std::vector<DecodedPage> pages;

    void OnPageStart(std::size_t, uint64_t) override { pages.emplace_back(); }
    void OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) override {
        // Page 0 is announced before any line, so back() has a page to return. The bytes are
        // copied because the decoder reuses its record buffer.
        pages.back().planes[letter][lineNumber] = Line(bytes, bytes + length);
    }
};

}  // namespace

// Trims as Band does, so its result can be compared with a decoded line. Input that is all zeros
// gives an empty line.
Line TrimTrailingZeros(const unsigned char* bytes, std::size_t length) {
    while (length > 0 && bytes[length - 1] == 0) --length;
    return Line(bytes, bytes + length);
}

StreamDecode DecodeStream(const unsigned char* data, std::size_t length, const std::vector<std::size_t>& pageStarts) {
    PageCollector collector;
    StreamDecoder decoder(&collector);
    decoder.SetPageStarts(std::vector<uint64_t>(pageStarts.begin(), pageStarts.end()));
    // Finish runs only after a clean Feed. On failure the result still carries the pages and lines
    // decoded up to that point.
    if (decoder.Feed(data, length)) decoder.Finish();
    StreamDecode result;
    result.ok = decoder.ok();
    result.errorOffset = static_cast<std::size_t>(decoder.errorOffset());
    result.error = decoder.error();
    result.stats = decoder.stats();
    result.pages = std::move(collector.pages);
    if (result.pages.empty()) result.pages.emplace_back();
    return result;
}

}  // namespace inkband::decoder
