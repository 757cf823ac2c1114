/*
 * Judges the decoder's events against the rules of one print job and, when an index is given,
 * against its offsets and sizes. A page opens at OnPageStart, gathers its counts from the command,
 * line and band events, and is closed by EndPage, which the next page start or Finish calls. The
 * last job header's offset and the bands counted since it decide whether a form-feed page has
 * ended. Configure must run before the first byte is fed, and Finish after the last.
 */
#include "inspection/job_check.h"

#include <algorithm>

namespace inkband::inspect {

JobCheck::JobCheck(decoder::StreamDecoder& decoder, const JobExpectations& expect,
                   std::function<void(const PageSummary&)> onPage)
    : decoder_(decoder), expect_(expect), onPage_(std::move(onPage)) {
    // An index settles the job's kind and overrides expect.kind; with neither, the job is taken as
    // standard, which OnFormFeed may still change.
    summary_.kind = expect_.index != nullptr ? (expect_.index->formFeed ? JobKind::kFormFeed : JobKind::kStandard)
                                             : expect_.kind.value_or(JobKind::kStandard);
    // A standard page begins with its job header, so its start shows in the stream; a form-feed
    // page's start has to come from an index.
    summary_.pagesApart = summary_.kind == JobKind::kStandard || expect_.index != nullptr;
}

// A form-feed job without an index gets neither setting, so the decoder is told nothing about page
// borders.
void JobCheck::Configure() {
    if (expect_.index != nullptr) {
        std::vector<uint64_t> starts;
        for (const kit::IndexedPage& page : expect_.index->pages) starts.push_back(page.offset);
        decoder_.SetPageStarts(std::move(starts));
        if (!expect_.index->pages.empty() && expect_.index->pages[0].offset != 0) {
            Broken(0, "page 1 of the index begins at offset " + std::to_string(expect_.index->pages[0].offset) +
                          ", not at the start of the stream");
        }
    } else if (summary_.kind == JobKind::kStandard) {
        decoder_.SetHeadersStartPages(true);
    }
}

std::string JobCheck::PageName() const {
    if (!summary_.pagesApart) return "the job";
    return "page " + std::to_string(page_.number) + (expect_.index != nullptr ? " of the index" : "");
}

void JobCheck::OnPageStart(std::size_t page, uint64_t offset) {
    if (pageOpen_) {
        EndPage(offset);
        // Closing the old page may have reported an error; stopping here keeps that page's record
        // as it was.
        if (!decoder_.ok()) return;
    }
    page_ = PageSummary{};
    page_.number = page + 1;
    page_.offset = offset;
    page_.entry = expect_.entry;
    if (expect_.index != nullptr && page < expect_.index->pages.size()) {
        const kit::IndexedPage& indexed = expect_.index->pages[page];
        page_.entry = kit::FindCatalogEntry(indexed.entry);
        page_.width = indexed.width;
        page_.lines = indexed.lines;
    }
    // Without an entry pixels_ is empty, and the checks on band height, plane letters and ink
    // width are skipped for the page.
    if (page_.entry != nullptr) {
        pixels_.emplace(*page_.entry);
    } else {
        pixels_.reset();
    }
    pageOpen_ = true;
    pageCommandSeen_ = false;
    planeSetInPage_ = false;
    if (summary_.pagesApart) {
        lastHeader_.reset();
        bandsAfterHeader_ = 0;
    }
    summary_.pages = page + 1;
}

void JobCheck::EndPage(uint64_t endOffset) {
    pageOpen_ = false;
    page_.bytes = endOffset - page_.offset;
    // Chooses between two kinds of fault: a page that stops where the decoder stands, with no
    // partial command waiting, is incomplete; one with more stream after it is broken.
    const bool atEnd = endOffset == decoder_.offset() && decoder_.PendingBytes() == 0;
    // Index offsets of 0, 500 and 500 end page 2 at 500 without a command, so it is reported as
    // broken there.
    if (!pageCommandSeen_) {
        if (atEnd) {
            Incomplete(endOffset, PageName() + " would begin here, where the stream ends");
        } else {
            Broken(page_.offset, PageName() + " holds no command: the next page begins at the same offset");
        }
        return;
    }
    // The header before the form feed byte opened a page that was not printed, so it is taken out
    // of the count and onPage_ is not called.
    if (summary_.noPages) {
        summary_.pages = 0;
        return;
    }
    if (summary_.kind == JobKind::kFormFeed) {
        // A form feed sends a job header and at most one last band. A header followed by 0 or 1
        // band therefore ends the page, while 2 bands after it show a page still running.
        if (!lastHeader_ || bandsAfterHeader_ > 1) {
            const std::string why = PageName() + " has not ended: a form-feed job's page ends with its form feed's job header" +
                                    (lastHeader_ ? ", and " + std::to_string(bandsAfterHeader_) +
                                                       " bands follow its last one (offset " + std::to_string(*lastHeader_) + ")"
                                                 : "");
            if (atEnd) {
                Incomplete(endOffset, "the stream stops before the end of the last page: " + why);
            } else {
                Broken(endOffset, why);
            }
            return;
        }
        page_.formFeed = lastHeader_;
    }
    if (onPage_) onPage_(page_);
}

bool JobCheck::AfterFormFeed(uint64_t offset) {
    if (!formFeedByte_) return true;
    Broken(offset, "a command after the form feed at offset " + std::to_string(*formFeedByte_) +
                       ", which ends a form-feed job that printed no page");
    return false;
}

// Gate for plane sets, raster skips and band commands: true when the command may stand here. A
// refused command does not count as the page's, which EndPage relies on to find empty pages.
bool JobCheck::NotFirst(uint64_t offset, const char* what) {
    if (!AfterFormFeed(offset)) return false;
    if (!commandSeen_) {
        Broken(offset, std::string("the stream begins with a ") + what + ", not a job header");
        return false;
    }
    // A form-feed page after the first may begin without a header, since its header comes with the
    // form feed at its end.
    if (!pageCommandSeen_ && summary_.kind == JobKind::kStandard) {
        Broken(offset, PageName() + " begins with a " + what + ", not its job header");
        return false;
    }
    if (expect_.index != nullptr && expect_.index->pages.empty()) {
        Broken(offset, "the index lists no page, but the stream holds a " + std::string(what));
        return false;
    }
    pageCommandSeen_ = true;
    return true;
}

void JobCheck::OnJobHeader(uint64_t offset, int linesPerBand) {
    if (!AfterFormFeed(offset)) return;
    // A form-feed job without pages does hold one job header, so it passes here.
    if (expect_.index != nullptr && expect_.index->pages.empty() && summary_.kind == JobKind::kStandard) {
        Broken(offset, "the index lists no page, but the stream holds a job header");
        return;
    }
    if (summary_.pagesApart && page_.jobHeaders > 0) {
        if (summary_.kind == JobKind::kStandard) {
            Broken(offset, "a second job header in " + PageName() + ", which began with one at offset " +
                               std::to_string(page_.offset) + ": a standard job's page holds one");
            return;
        }
        // A form-feed page may hold two headers if the first stands at the page's own offset: page
        // 1 at 0 may have them at 0 and 900. If page 2 starts at 1,000 and its first header is at
        // 1,900, that was its form feed, and another at 1,950 is refused.
        if (page_.jobHeaders > 1 || !lastHeader_ || *lastHeader_ != page_.offset) {
            Broken(offset, "a job header after " + PageName() + "'s form feed at offset " +
                               std::to_string(lastHeader_.value_or(page_.offset)));
            return;
        }
    }
    if (pixels_ && linesPerBand != pixels_->entry().linesPerBand) {
        Broken(offset, "the job header gives " + std::to_string(linesPerBand) + " lines a band; entry " +
                           std::string(1, pixels_->entry().letter) + " has " +
                           std::to_string(pixels_->entry().linesPerBand));
        return;
    }
    commandSeen_ = true;
    pageCommandSeen_ = true;
    ++page_.jobHeaders;
    lastHeader_ = offset;
    bandsAfterHeader_ = 0;
    // Kept across pages, because a form-feed page's bands may come before any header of its own.
    linesPerBand_ = linesPerBand;
}

void JobCheck::OnPlaneSet(uint64_t offset, const std::vector<unsigned char>& letters) {
    if (!NotFirst(offset, "plane-set command")) return;
    if (pixels_) {
        for (const unsigned char letter : letters) {
            // A negative result means that the entry has no such plane. OnLine hands the same
            // lookup to PixelExtent without testing it.
            if (pixels_->OutputPlane(letter) < 0) {
                Broken(offset, "the plane set names plane " + kit::PlaneName(letter) + ", which entry " +
                                   std::string(1, pixels_->entry().letter) + " does not have");
                return;
            }
        }
    }
    planeSetInPage_ = true;
    planeSetSize_ = letters.size();
    ++page_.planeSets;
}

void JobCheck::OnRasterSkip(uint64_t offset, int bands) {
    if (!NotFirst(offset, "raster skip")) return;
    ++page_.skipCommands;
    page_.bandsSkipped += bands;
}

void JobCheck::OnFormFeed(uint64_t offset) {
    if (!commandSeen_) {
        Broken(offset, "the stream begins with a form feed, not a job header");
        return;
    }
    // The byte fits one shape of stream: a single job header at offset 0 and nothing else. The
    // decoder's totals are used because they cover the whole stream, not one page. An empty
    // lastHeader_ compares unequal to 0.
    const bool onlyAHeader = !formFeedByte_ && decoder_.stats().jobHeaders == 1 && decoder_.stats().planeSets == 0 &&
                             decoder_.stats().bandCommands == 0 && decoder_.stats().skipCommands == 0 &&
                             lastHeader_ == uint64_t{0};
    if (!onlyAHeader) {
        Broken(offset, "a form feed byte: the module sends one only right after the job header of a form-feed job "
                       "that printed no page");
        return;
    }
    if (expect_.index != nullptr && !(expect_.index->formFeed && expect_.index->pages.empty())) {
        Broken(offset, "a form feed byte, which ends a form-feed job that printed no page; the index lists " +
                           std::string(expect_.index->formFeed ? "pages" : "a standard job"));
        return;
    }
    // Refuses the byte when the caller named the kind as standard; a kind that is standard by
    // default passes and is changed below.
    if (expect_.kind == JobKind::kStandard) {
        Broken(offset, "a form feed byte in a standard job");
        return;
    }
    formFeedByte_ = offset;
    summary_.kind = JobKind::kFormFeed;
    summary_.noPages = true;
    // No page borders are left to find, so the job counts as told apart and Inspect does not ask
    // for an index.
    summary_.pagesApart = true;
}

void JobCheck::OnBandCommand(uint64_t offset, std::size_t planeIndex, unsigned char, int64_t) {
    if (!NotFirst(offset, "band command")) return;
    bandOffset_ = offset;
    bandPlanes_ = planeIndex + 1;
    // A band has one command per plane and index 0 opens it, so a band of four planes adds 1 to
    // bandsAfterHeader_.
    if (planeIndex != 0) return;
    bandStart_ = offset;
    if (summary_.kind == JobKind::kStandard && !planeSetInPage_) {
        Broken(offset, PageName() + "'s first band has no plane-set command in its page, which a standard job's page "
                                    "sends first (for a form-feed job give --index or --form-feed)");
        return;
    }
    ++bandsAfterHeader_;
}

void JobCheck::OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) {
    ++page_.linesWithData[letter];
    // Lines count from 0: a page of 3,000 lines takes 0 to 2,999. The event carries no offset, so
    // a fault is placed at the latest band command.
    if (page_.lines >= 0 && lineNumber >= page_.lines) {
        Broken(bandOffset_, "plane " + kit::PlaneName(letter) + " has ink on line " + std::to_string(lineNumber) + " of " +
                                PageName() + ", which has " + std::to_string(page_.lines) + " lines");
        return;
    }
    if (!pixels_) return;
    // The extent is one past the last inked pixel: on a page 1,200 wide, 1,200 passes and 1,201
    // means ink at pixel 1,200.
    const int64_t extent = pixels_->PixelExtent(pixels_->OutputPlane(letter), bytes, length);
    page_.inkWidth = std::max(page_.inkWidth, extent);
    if (page_.width >= 0 && extent > page_.width) {
        Broken(bandOffset_, "plane " + kit::PlaneName(letter) + " has ink at pixel " + std::to_string(extent - 1) +
                                " of line " + std::to_string(lineNumber) + ", beyond the " + std::to_string(page_.width) +
                                " pixels of " + PageName());
    }
}

void JobCheck::OnBandComplete(int64_t band) {
    ++page_.bandsSent;
    // Bands count from 0, so band 12 at 16 lines a band gives 208, one past its last line, 207.
    page_.endLine = (band + 1) * linesPerBand_;
}

// Goes from the most exact cause to the more general ones and returns at the first that fits,
// since a stream cut inside a command could trip later tests too with a vaguer message.
void JobCheck::Finish() {
    const uint64_t end = decoder_.offset();
    if (decoder_.ok() && decoder_.PendingBytes() > 0) {
        // A size of 0 means that the command's length is not known yet, so the message speaks of
        // its frame.
        const std::size_t size = decoder_.PendingSize();
        Incomplete(end, "the stream stops inside the command that begins at offset " +
                            std::to_string(decoder_.PendingOffset()) + ": " + std::to_string(decoder_.PendingBytes()) +
                            (size > 0 ? " of its " + std::to_string(size) + " bytes came" : " bytes of its frame came"));
        return;
    }
    if (decoder_.ok() && decoder_.InsideBand()) {
        Incomplete(end, "the stream stops inside the band that begins at offset " + std::to_string(bandStart_) + ": " +
                            std::to_string(bandPlanes_) + " of its " + std::to_string(planeSetSize_) +
                            " band commands came");
        return;
    }
    if (decoder_.ok() && expect_.index != nullptr && decoder_.PendingBytes() == 0 && !decoder_.InsideBand()) {
        const auto& pages = expect_.index->pages;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            // A page that begins exactly at the end is let through, as EndPage has its own message
            // for it.
            if (pages[i].offset > end) {
                Incomplete(end, "the stream ends before page " + std::to_string(i + 1) + " of the index, which would begin at offset " +
                                    std::to_string(pages[i].offset) + " (the index lists " + std::to_string(pages.size()) +
                                    " pages)");
                return;
            }
        }
    }
    if (decoder_.ok() && expect_.index != nullptr && expect_.index->length && end != *expect_.index->length) {
        const uint64_t length = *expect_.index->length;
        const std::string given = "the index gives the job " + std::to_string(length) + " bytes";
        // With 5,000 bytes in the index, a stream of 4,800 is incomplete at 4,800, and one of
        // 5,100 is broken at 5,000.
        if (end < length) {
            Incomplete(end, "the stream ends at offset " + std::to_string(end) + ": " + given);
        } else {
            Broken(length, "the stream runs on past its end: " + given + ", the stream has " + std::to_string(end));
        }
        return;
    }
    if (!decoder_.Finish()) return;
    if (decoder_.LastCommand() == decoder::CommandKind::kPlaneSet) {
        Incomplete(end, "the stream stops after the plane-set command at offset " +
                            std::to_string(decoder_.LastCommandOffset()) + ", before the band it announces");
        return;
    }
    if (expect_.index != nullptr && expect_.index->formFeed && expect_.index->pages.empty() && !formFeedByte_) {
        Incomplete(end, "the index lists no page: a form-feed job without pages is a job header and a form feed byte");
        return;
    }
    // A blank page of a standard job is a header alone, which looks the same as a page cut off
    // after its header. An index settles it by listing the pages.
    if (summary_.kind == JobKind::kStandard && expect_.index == nullptr &&
        decoder_.LastCommand() == decoder::CommandKind::kJobHeader) {
        Incomplete(end, "the stream stops after the job header of " + PageName() + " at offset " +
                            std::to_string(decoder_.LastCommandOffset()) +
                            ": nothing shows that the page ended (a blank last page passes with --index)");
        return;
    }
    // Comes last because EndPage takes the stream's end as the page's end, which holds once no
    // command or band is left half sent.
    if (pageOpen_) EndPage(end);
    summary_.bytes = end;
}

}  // namespace inkband::inspect
