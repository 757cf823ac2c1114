/*
 * Lays each image that another source gives on a white page, resampling by bilinear interpolation.
 * NextPage fetches the image's format, turns the image whole if needed, and works out its place
 * and a sampling table for the columns; ReadLine then makes one page line per call from two
 * neighbouring image rows. Advance moves that pair of rows forward only, so lines come top to
 * bottom, once each, and the last one reads the image out to its end.
 */
#include "printpath/sources/placed_image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace inkband::printpath {

PlacedImageSource::PlacedImageSource(std::unique_ptr<RasterSource> image, Placement placement)
    : image_(std::move(image)), placement_(placement) {}

SourceStatus PlacedImageSource::NextPage(PageFormat& format) {
    const SourceStatus status = image_->NextPage(imageFormat_);
    if (status == SourceStatus::kError) return Fail(image_->error());
    if (status == SourceStatus::kEnd) return status;
    if (imageFormat_.bitsPerColour != 8 || imageFormat_.order != ColourOrder::kChunky) {
        return Fail("an image to place must be 8-bit chunky");
    }
    channels_ = imageFormat_.colours;
    // Advance takes its rows from here whenever it is not empty, so a turned image left from the
    // page before must go first.
    turned_.clear();
    const bool landscapeImage = imageFormat_.width > imageFormat_.height;
    const bool portraitImage = imageFormat_.width < imageFormat_.height;
    const bool landscapePaper = placement_.pageWidth > placement_.pageHeight;
    const bool portraitPaper = placement_.pageWidth < placement_.pageHeight;
    // A square image or a square page counts as neither landscape nor portrait, so `turn` leaves
    // it alone.
    int quarters = placement_.turn && ((landscapeImage && portraitPaper) || (portraitImage && landscapePaper)) ? 1 : 0;
    if (placement_.quarterTurns >= 0) quarters = placement_.quarterTurns % 4;
    // Has to come before the image's sizes are used below, since a quarter turn swaps width with
    // height and the two resolutions with them.
    if (quarters != 0 &&
        uint64_t{imageFormat_.width} * imageFormat_.height * static_cast<uint64_t>(channels_) <= kMaxTurnedImageBytes &&
        !Turn(quarters)) {
        return SourceStatus::kError;
    }
    format_ = ChunkyFormat(imageFormat_.space, 8, placement_.pageWidth, placement_.pageHeight, placement_.dpi,
                           placement_.dpi);

    const double imageWidth = imageFormat_.width;
    const double imageHeight = imageFormat_.height;
    PrintableBox area = placement_.area;
    if (area.right <= area.left || area.bottom <= area.top) area = {0, 0, placement_.pageWidth, placement_.pageHeight};
    const double areaWidth = area.right - area.left;
    const double areaHeight = area.bottom - area.top;
    double width = 0, height = 0;
    const double xdpi = imageFormat_.xdpi != 0 ? imageFormat_.xdpi : kDefaultImageDpi;
    const double ydpi = imageFormat_.ydpi != 0 ? imageFormat_.ydpi : kDefaultImageDpi;
    // 960 pixels at 96 dpi on a 300 dpi page take 960 * 300 / 96 = 3000 columns; the half pixel
    // forgives sizes that are too large by less than rounding would show.
    const bool fitsAsItIs = imageWidth * placement_.dpi / xdpi <= areaWidth + 0.5 &&
                            imageHeight * placement_.dpi / ydpi <= areaHeight + 0.5;
    const bool scaled = placement_.fit && !(placement_.keepSmaller && fitsAsItIs);
    if (scaled) {
        const double across = areaWidth / imageWidth, down = areaHeight / imageHeight;
        // An image of 3000 x 2000 in an area of 2400 x 3000 has the ratios 0.8 and 1.5: fitting
        // takes 0.8 and gives 2400 x 1600, filling takes 1.5 and gives 4500 x 3000.
        const double scale = placement_.fill ? std::max(across, down) : std::min(across, down);
        width = imageWidth * scale;
        height = imageHeight * scale;
    } else {
        width = imageWidth * placement_.dpi / xdpi;
        height = imageHeight * placement_.dpi / ydpi;
    }
    // At least one pixel: a very thin image could round to 0, and both sizes are divided by later.
    width_ = std::max<int64_t>(1, std::llround(width));
    height_ = std::max<int64_t>(1, std::llround(height));
    // A scaled image is centred in the printable area, one at its actual size
    // on the sheet
    // (the print job cuts what it then has in the margins).
    if (!scaled) area = {0, 0, placement_.pageWidth, placement_.pageHeight};
    left_ = area.left + (static_cast<int64_t>(area.right - area.left) - width_) / 2;
    top_ = area.top + (static_cast<int64_t>(area.bottom - area.top) - height_) / 2;

    // Each page column samples the image between two columns.
    const int64_t first = std::max<int64_t>(0, left_);
    const int64_t last = std::min<int64_t>(placement_.pageWidth, left_ + width_);
    columns_.clear();
    columnWeights_.clear();
    for (int64_t x = first; x < last; ++x) {
        // The halves line up pixel centres. With 4 image columns on 8 page columns, the second one
        // samples at 1.5 * 4 / 8 - 0.5 = 0.25: column 0, with weight 16384 for the next. The first
        // would fall at -0.25, which the clamp takes to 0.
        double source = (static_cast<double>(x - left_) + 0.5) * imageWidth / static_cast<double>(width_) - 0.5;
        source = std::clamp(source, 0.0, imageWidth - 1);
        const auto column = static_cast<uint32_t>(source);
        columns_.push_back(column);
        columnWeights_.push_back(static_cast<uint32_t>((source - column) * 65536.0));
    }
    const std::size_t rowBytes = std::size_t{imageFormat_.width} * static_cast<std::size_t>(channels_);
    upper_.assign(rowBytes, 255);
    lower_.assign(rowBytes, 255);
    read_ = 0;
    line_ = 0;
    format = format_;
    return SourceStatus::kPage;
}

bool PlacedImageSource::Turn(int quarters) {
    const uint32_t width = imageFormat_.width;
    const uint32_t height = imageFormat_.height;
    const auto channels = static_cast<std::size_t>(channels_);
    turned_.resize(std::size_t{width} * height * channels);
    std::vector<unsigned char> row(std::size_t{width} * channels);
    // Counter-clockwise: a quarter takes the image's right edge to the top,
    // pixel (x, y) to column y of row width - 1 - x; a half takes (x, y) to
    // column width - 1 - x of row height - 1 - y; three quarters (a quarter
    // clockwise) to column height - 1 - y of row x.
    const std::size_t turnedWidth = quarters == 2 ? width : height;
    // This uses up the wrapped source's rows for the page; Advance reads from the turned copy
    // afterwards.
    for (uint32_t y = 0; y < height; ++y) {
        if (!image_->ReadLine(row.data())) {
            turned_.clear();
            Fail(image_->error());
            return false;
        }
        for (uint32_t x = 0; x < width; ++x) {
            std::size_t column = y, turnedRow = width - 1 - x;
            if (quarters == 2) {
                column = width - 1 - x;
                turnedRow = height - 1 - y;
            } else if (quarters == 3) {
                column = height - 1 - y;
                turnedRow = x;
            }
            std::memcpy(turned_.data() + (turnedRow * turnedWidth + column) * channels, row.data() + x * channels,
                        channels);
        }
    }
    if (quarters != 2) {
        std::swap(imageFormat_.width, imageFormat_.height);
        std::swap(imageFormat_.xdpi, imageFormat_.ydpi);
    }
    return true;
}

bool PlacedImageSource::Advance(uint32_t row) {
    // Rows `row` and `row` + 1 are wanted, or just `row` when it is the image's last. When
    // enlarging, several page lines share a pair and nothing is read; when reducing, the rows in
    // between are read and dropped.
    const uint32_t wanted = std::min(row + 2, imageFormat_.height);
    const std::size_t rowBytes = std::size_t{imageFormat_.width} * static_cast<std::size_t>(channels_);
    while (read_ < wanted) {
        // The two buffers take turns: the newest row becomes the upper one, and the next row
        // overwrites what lay two rows back.
        std::swap(upper_, lower_);
        if (!turned_.empty()) {
            std::memcpy(lower_.data(), turned_.data() + std::size_t{read_} * rowBytes, rowBytes);
        } else if (!image_->ReadLine(lower_.data())) {
            return FailLine(image_->error());
        }
        ++read_;
    }
    return true;
}

bool PlacedImageSource::ReadLine(unsigned char* line) {
    if (line_ >= format_.height) return FailLine("no line to read");
    const int64_t y = line_++;
    std::memset(line, 255, format_.bytesPerLine);
    if (y < top_ || y >= top_ + height_) {
        // Below the image: the image's remaining rows are still read, so
        // that its source ends where it should.
        if (y == static_cast<int64_t>(format_.height) - 1) return Advance(imageFormat_.height);
        return true;
    }
    const double imageHeight = imageFormat_.height;
    double source = (static_cast<double>(y - top_) + 0.5) * imageHeight / static_cast<double>(height_) - 0.5;
    source = std::clamp(source, 0.0, imageHeight - 1);
    const auto row = static_cast<uint32_t>(source);
    const auto rowWeight = static_cast<uint32_t>((source - row) * 256.0);
    if (!Advance(row)) return false;
    // After Advance, lower_ is row read_ - 1 and upper_ row read_ - 2.
    const unsigned char* top = read_ >= 2 && read_ - 2 == row ? upper_.data() : lower_.data();
    const unsigned char* bottom = lower_.data();
    unsigned char* out = line + static_cast<std::size_t>(std::max<int64_t>(0, left_)) * static_cast<std::size_t>(channels_);
    const auto channels = static_cast<uint32_t>(channels_);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const uint32_t a = columns_[i] * channels;
        const uint32_t b = std::min(columns_[i] + 1, imageFormat_.width - 1) * channels;
        const uint32_t w = columnWeights_[i] >> 8;  // 0 to 256
        for (uint32_t c = 0; c < channels; ++c) {
            // The weights on each axis add up to 256, so the result is scaled by 65536; adding
            // 32768 before the shift rounds it. 100 and 200 with w = 64 give 32000 here, which
            // with equal rows ends as 125.
            const uint32_t upperValue = top[a + c] * (256 - w) + top[b + c] * w;
            const uint32_t lowerValue = bottom[a + c] * (256 - w) + bottom[b + c] * w;
            const uint32_t value = (upperValue * (256 - rowWeight) + lowerValue * rowWeight + 32768) >> 16;
            out[i * channels + c] = static_cast<unsigned char>(std::min<uint32_t>(value, 255));
        }
    }
    // The rows left over are read even when cropping hides them, so an error in them still fails
    // this last line.
    if (y == static_cast<int64_t>(format_.height) - 1) return Advance(imageFormat_.height);
    return true;
}

}  // namespace inkband::printpath
