/*
 * Drives a print job page by page: start the page, push exactly its height in lines, end it. Lines
 * come from a raster source or are computed for the test page, and the first step that fails ends
 * the loop with false.
 */
#include "printpath/job/source_pages.h"

#include <vector>

namespace inkband::printpath {

bool PrintSourcePages(PrintJob& job, RasterSource& source) {
    std::vector<unsigned char> line;
    while (Running(job)) {
        PageFormat format;
        const SourceStatus status = source.NextPage(format);
        if (status == SourceStatus::kEnd) return true;
        if (status == SourceStatus::kError) {
            FailJob(job, source.error());
            return false;
        }
        if (!StartPage(job, format)) return false;
        // Pages may differ in format, so the buffer is sized again for each one.
        line.resize(format.bytesPerLine);
        for (uint32_t y = 0; y < format.height; ++y) {
            if (!Running(job)) return false;
            if (!source.ReadLine(line.data())) {
                FailJob(job, source.error());
                return false;
            }
            if (!WriteLine(job, line.data())) return false;
        }
        if (!EndPage(job)) return false;
    }
    // Reached when the job stopped running between pages, before the source reported its end.
    return false;
}

bool PrintBuiltInPages(PrintJob& job, const PageGeometry& page, int pages) {
    const kit::CatalogEntry& entry = *job.entry;
    const auto width = static_cast<uint32_t>(page.width);
    std::vector<std::vector<unsigned char>> tones(static_cast<std::size_t>(entry.inputPlaneCount),
                                                  std::vector<unsigned char>(width, 0));
    std::vector<unsigned char*> pointers;
    // The planes are not resized after this, so the pointers stay valid and each line overwrites
    // the last.
    for (std::vector<unsigned char>& plane : tones) pointers.push_back(plane.data());
    for (int number = 0; number < pages; ++number) {
        if (!StartTonePage(job, width, static_cast<uint32_t>(page.height), static_cast<uint32_t>(page.dpi))) return false;
        for (int y = 0; y < page.height; ++y) {
            if (!Running(job)) return false;
            BuiltInTones(entry, page, y, pointers.data());
            if (!WriteTones(job, pointers.data())) return false;
        }
        if (!EndPage(job)) return false;
    }
    // Also the result for a `pages` of zero or less, with no page started.
    return true;
}

}  // namespace inkband::printpath
