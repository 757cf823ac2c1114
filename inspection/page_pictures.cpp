/*
 * Paints page pictures from the decoder's callbacks, a band at a time. A page start closes the
 * previous page and prepares the next one's tables and pictures; a band's first plane command
 * clears the line store, line callbacks fill it, and the band's completion turns it into rows.
 * Rows pass through a Picture, which averages blocks and writes to a PNG file or a row sink. While
 * outputs_ is empty no page is being painted, and the band and line callbacks return at once.
 * Finish must follow the stream's end, as the last page has no successor to close it.
 */
#include "inspection/page_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kit/plane_inks.h"

namespace inkband::inspect {

namespace {

// Rounds up, so that a partial last block still gets a pixel: 10 pixels at scale 4 give 3.
int64_t Shrunk(int64_t pixels, int scale) { return (pixels + scale - 1) / scale; }

std::string PageStem(std::size_t number) {
    char stem[32];
    std::snprintf(stem, sizeof stem, "page-%04zu", number);
    return stem;
}

}  // namespace

std::string PictureSizeProblem(const PagePlan& plan, int scale) {
    const int64_t width = Shrunk(plan.width, scale);
    const int64_t height = Shrunk(plan.height, scale);
    // Dividing the limit instead of multiplying the sides avoids overflow and decides the same for
    // whole numbers. A height of 0 counts as 1 to keep the division valid.
    if (width <= kMaxPicturePixels / std::max<int64_t>(height, 1)) return "";
    // The smallest scale that brings the picture within the limit.
    int64_t needed = scale;
    // The scale doubles until the picture fits: 40000 x 30000 pixels at scale 1 are still too many
    // at 2 (300 million) and fit at 4. The cap of 2^30 keeps the conversion to int in range.
    while (Shrunk(plan.width, static_cast<int>(std::min<int64_t>(needed, 1 << 30))) >
           kMaxPicturePixels / std::max<int64_t>(Shrunk(plan.height, static_cast<int>(std::min<int64_t>(needed, 1 << 30))), 1)) {
        needed *= 2;
    }
    return "page " + std::to_string(plan.number) + " would be a picture of " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels, more than the " + std::to_string(kMaxPicturePixels) +
           " a picture may have; --scale " + std::to_string(needed) + " makes it small enough";
}

std::string PagePictureName(std::size_t number) { return PageStem(number) + ".png"; }

std::string PlanePictureName(std::size_t number, int plane, char letter) {
    return PageStem(number) + "-" + std::to_string(plane) + "-" + std::string(1, letter) + ".png";
}

// One picture file: rows of the page's full size go in, rows shrunk by the
// scale go out, each pixel the rounded mean of its block.
class PagePainter::Picture {
public:
    Picture(int64_t width, int channels, int scale)
        : width_(width), channels_(channels), scale_(scale), outWidth_(Shrunk(width, scale)),
          sums_(static_cast<std::size_t>(outWidth_ * channels), 0),
          out_(static_cast<std::size_t>(outWidth_ * channels), 0),
          white_(static_cast<std::size_t>(outWidth_ * channels), 255) {}

    bool Open(const std::string& path, int64_t height, std::string& error) {
        return file_.Open(path, static_cast<uint32_t>(outWidth_), static_cast<uint32_t>(Shrunk(height, scale_)),
                          channels_, error);
    }

    // The rows to `rows` instead of a file.
    bool Open(PictureRows& rows, const PagePlan& plan, std::string& error) {
        sink_ = &rows;
        return rows.Begin(plan, outWidth_, Shrunk(plan.height, scale_), error);
    }

    bool Add(const uint8_t* row, std::string& error) {
        // At scale 1 rows go straight through, so rows_ stays 0 and the sums are not used.
        if (scale_ == 1) return Write(row, error);
        if (channels_ == 3) {
            Accumulate<3>(row);
        } else {
            Accumulate<1>(row);
        }
        return ++rows_ == scale_ ? Emit(error) : true;
    }

    // `count` white rows.
    bool AddWhite(int64_t count, const uint8_t* whiteRow, std::string& error) {
        // White rows first complete a block already begun, then go out as ready-made shrunk rows
        // without any summing, and the rest begins a new block. At scale 4 with one row pending,
        // 10 white rows split into 3, 4 and 3. Without the first step a white row would be written
        // ahead of the pending one.
        for (; count > 0 && rows_ != 0; --count) {
            if (!Add(whiteRow, error)) return false;
        }
        for (; count >= scale_; count -= scale_) {
            if (!Write(white_.data(), error)) return false;
        }
        for (; count > 0; --count) {
            if (!Add(whiteRow, error)) return false;
        }
        return true;
    }

    bool Close(std::string& error) {
        // A page length that is no multiple of the scale leaves a partial block, which has to go
        // out before the file or sink is ended.
        if (rows_ != 0 && !Emit(error)) return false;
        return sink_ != nullptr ? sink_->End(error) : file_.Close(error);
    }

private:
    bool Write(const uint8_t* row, std::string& error) {
        return sink_ != nullptr ? sink_->Row(row, error) : file_.WriteRow(row, error);
    }

    template <std::size_t kChannels>
    void Accumulate(const uint8_t* row) {
        const auto width = static_cast<std::size_t>(width_);
        const auto scale = static_cast<std::size_t>(scale_);
        uint32_t* sum = sums_.data();
        for (std::size_t x = 0; x < width; x += scale, sum += kChannels) {
            // The last block is cut at the row's end, so a width of 10 at scale 4 adds up 4, 4 and
            // 2 columns.
            const std::size_t end = std::min(width, x + scale) * kChannels;
            for (std::size_t i = x * kChannels; i < end; i += kChannels) {
                for (std::size_t c = 0; c < kChannels; ++c) sum[c] += row[i + c];
            }
        }
    }

    bool Emit(std::string& error) {
        const auto channels = static_cast<std::size_t>(channels_);
        for (int64_t x = 0; x < outWidth_; ++x) {
            // The divisor is the number of pixels really summed, so partial blocks at the right
            // and bottom edges are not darkened. Two columns by four rows make 8; a sum of 1020
            // gives (1020 + 4) / 8 = 128. Each sum is zeroed here for the next block.
            const int64_t columns = std::min<int64_t>(scale_, width_ - x * scale_);
            const auto count = static_cast<uint32_t>(columns * rows_);
            for (std::size_t c = 0; c < channels; ++c) {
                uint32_t& sum = sums_[static_cast<std::size_t>(x) * channels + c];
                out_[static_cast<std::size_t>(x) * channels + c] = static_cast<uint8_t>((sum + count / 2) / count);
                sum = 0;
            }
        }
        rows_ = 0;
        return Write(out_.data(), error);
    }

    int64_t width_;
    int channels_;
    int scale_;
    int64_t outWidth_;
    std::vector<uint32_t> sums_;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> white_;
    int rows_ = 0;
    PngFile file_;
    PictureRows* sink_ = nullptr;
};

PagePainter::PagePainter(const std::vector<PagePlan>& plans, const PictureOptions& options,
                         decoder::StreamDecoder& decoder)
    : plans_(plans), options_(options), decoder_(decoder) {}

PagePainter::~PagePainter() = default;

bool PagePainter::Fail(const std::string& why) {
    // The first reason is kept; later failures do not replace it.
    if (error_.empty()) error_ = why;
    // This destroys the pictures, so a loop over outputs_ must return as soon as Fail does.
    outputs_.clear();  // removes the unfinished files
    decoder_.Stop(decoder_.offset(), why);
    return false;
}

void PagePainter::OnPageStart(std::size_t page, uint64_t) {
    if (!EndPage()) return;
    StartPage(page);
}

bool PagePainter::StartPage(std::size_t page) {
    if (page >= plans_.size()) return Fail("the stream changed while it was read: it has more pages than before");
    plan_ = &plans_[page];
    nextRow_ = 0;
    outputs_.clear();
    pixels_.reset();
    // Returning with outputs_ empty is what makes the callbacks pass over this page; it is not a
    // failure.
    if (plan_->entry == nullptr || plan_->width <= 0 || plan_->height <= 0) return true;  // nothing to paint
    if (options_.onlyPage != 0 && plan_->number != options_.onlyPage) return true;
    const kit::CatalogEntry& entry = *plan_->entry;
    pixels_.emplace(entry);
    const auto width = static_cast<std::size_t>(plan_->width);
    const auto planes = static_cast<std::size_t>(entry.inputPlaneCount);

    factors_.assign(planes, std::vector<float>(16 * 3, 1.0f));
    greys_.assign(planes, std::vector<uint8_t>(16, 255));
    levels_.assign(planes, std::vector<uint8_t>(width, 0));
    for (std::size_t i = 0; i < planes; ++i) {
        const kit::InkColour ink = kit::ColourOf(kit::InkOf(entry, static_cast<int>(i)));
        const int top = entry.inputs[i].levels - 1;
        // All 16 values of a 4-bit code get an entry, those above the plane's top level repeating
        // the top one, so the painting loops can index without a check. At level 1 of 3 the
        // coverage is 0.5: the grey is 128, and an ink of strength 1 with a channel of 0
        // multiplies that channel by 0.5.
        for (int level = 0; level < 16; ++level) {
            const double coverage = static_cast<double>(std::min(level, top)) / top;
            const double strength = coverage * ink.strength;
            const unsigned char colour[3] = {ink.red, ink.green, ink.blue};
            for (int c = 0; c < 3; ++c) {
                factors_[i][static_cast<std::size_t>(level * 3 + c)] =
                    static_cast<float>(1.0 - strength * (1.0 - colour[c] / 255.0));
            }
            greys_[i][static_cast<std::size_t>(level)] = static_cast<uint8_t>(std::lround(255.0 * (1.0 - coverage)));
        }
    }
    codes_.assign(width, 0);
    row_.assign(width * 3, 255);
    bandLines_.assign(static_cast<std::size_t>(entry.outputPlaneCount),
                      std::vector<std::vector<unsigned char>>(static_cast<std::size_t>(entry.linesPerBand)));

    const std::string folder = options_.folder.empty() || options_.folder.back() == '/' ? options_.folder
                                                                                        : options_.folder + "/";
    std::string error;
    outputs_.push_back(std::make_unique<Picture>(plan_->width, 3, options_.scale));
    // With a sink the colour picture is the single output, and its Begin is called here; End
    // follows when EndPage closes the picture.
    if (options_.rows != nullptr) {
        if (!outputs_.back()->Open(*options_.rows, *plan_, error)) return Fail(error);
        return true;
    }
    if (!outputs_.back()->Open(folder + PagePictureName(plan_->number), plan_->height, error)) return Fail(error);
    if (options_.planes) {
        for (std::size_t i = 0; i < planes; ++i) {
            outputs_.push_back(std::make_unique<Picture>(plan_->width, 1, options_.scale));
            const std::string name = PlanePictureName(plan_->number, static_cast<int>(i), entry.inputs[i].letter);
            if (!outputs_.back()->Open(folder + name, plan_->height, error)) return Fail(error);
        }
    }
    return true;
}

bool PagePainter::EndPage() {
    if (outputs_.empty()) return true;
    // Rows after the last painted band are still owed: with a height of 1000 and nextRow_ at 960,
    // 40 white rows follow before closing.
    if (!BlankRows(plan_->height - nextRow_)) return false;
    std::string error;
    for (auto& output : outputs_) {
        if (!output->Close(error)) return Fail(error);
        ++pictures_;
    }
    outputs_.clear();
    return true;
}

bool PagePainter::BlankRows(int64_t count) {
    if (count <= 0) return true;
    // row_ holds three bytes a pixel, so one white row serves both the colour picture and the
    // narrower plane pictures.
    std::fill(row_.begin(), row_.end(), uint8_t{255});
    std::string error;
    for (auto& output : outputs_) {
        if (!output->AddWhite(count, row_.data(), error)) return Fail(error);
    }
    nextRow_ += count;
    return true;
}

void PagePainter::OnBandCommand(uint64_t, std::size_t planeIndex, unsigned char, int64_t band) {
    // Plane 0 opens a band. The lines are emptied there, so a line that is not sent in this band
    // reads as blank and not as the previous band's ink.
    if (outputs_.empty() || planeIndex != 0) return;
    band_ = band;
    for (auto& plane : bandLines_) {
        for (auto& line : plane) line.clear();
    }
}

void PagePainter::OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) {
    if (outputs_.empty()) return;
    const int plane = pixels_->OutputPlane(letter);
    const int64_t lineInBand = lineNumber - band_ * decoder_.linesPerBand();
    if (plane < 0 || lineInBand < 0 || lineInBand >= static_cast<int64_t>(bandLines_[0].size())) {
        Fail("the stream changed while it was read: it no longer fits its entry");
        return;
    }
    // The bytes are copied because painting waits for the whole band, when all planes of a row are
    // there to be combined.
    bandLines_[static_cast<std::size_t>(plane)][static_cast<std::size_t>(lineInBand)].assign(bytes, bytes + length);
}

void PagePainter::OnBandComplete(int64_t band) {
    if (outputs_.empty()) return;
    const int64_t linesPerBand = decoder_.linesPerBand();
    const int64_t first = band * linesPerBand;
    if (first >= plan_->height) return;  // blank records below the page
    // Bands that were skipped become white rows: with 128 lines a band and nextRow_ at 128, band 3
    // starts at row 384 and 256 rows are filled in first.
    if (!BlankRows(first - nextRow_)) return;
    // The last band may reach below the page; its surplus lines are dropped.
    const int64_t end = std::min(first + linesPerBand, plan_->height);
    for (int64_t y = first; y < end; ++y) {
        if (!PaintRow(static_cast<int>(y - first))) return;
    }
}

bool PagePainter::PaintRow(int lineInBand) {
    const kit::CatalogEntry& entry = pixels_->entry();
    const auto line = static_cast<std::size_t>(lineInBand);
    const int inputs = entry.inputPlaneCount;
    // Pixels from `inked` on are blank in every plane.
    std::size_t inked = 0;
    for (int j = 0; j < entry.outputPlaneCount; ++j) {
        const std::size_t bytes = bandLines_[static_cast<std::size_t>(j)][line].size();
        // Planes can differ in pixels per byte and in line length, so the longest line in pixels
        // decides.
        inked = std::max(inked, bytes * static_cast<std::size_t>(pixels_->PixelsPerByte(j)));
    }
    if (inked == 0) return BlankRows(1);
    const auto width = static_cast<std::size_t>(plan_->width);
    // The last byte may carry padding pixels beyond the page's width, and the row buffers end at
    // that width.
    inked = std::min(inked, width);
    for (int i = 0; i < inputs; ++i) {
        uint8_t* levels = levels_[static_cast<std::size_t>(i)].data();
        const auto& first = bandLines_[static_cast<std::size_t>(i)][line];
        pixels_->Codes(i, first.data(), first.size(), levels, inked);
        // For a split entry levels holds the first plane's codes until the loop below replaces
        // them, pixel by pixel, with the level that the pair stands for.
        if (!entry.tenPlanes) continue;
        const auto& second = bandLines_[static_cast<std::size_t>(i + inputs)][line];
        pixels_->Codes(i + inputs, second.data(), second.size(), codes_.data(), inked);
        for (std::size_t x = 0; x < inked; ++x) levels[x] = pixels_->SplitLevel(i, levels[x], codes_[x]);
    }
    for (std::size_t x = 0; x < inked; ++x) {
        unsigned any = 0;
        for (int i = 0; i < inputs; ++i) any |= levels_[static_cast<std::size_t>(i)][x];
        uint8_t* pixel = &row_[3 * x];
        // A shortcut for bare paper: level 0 has factor 1 in each ink, so the product would give
        // 255 too.
        if (any == 0) {
            pixel[0] = pixel[1] = pixel[2] = 255;
            continue;
        }
        float red = 1.0f, green = 1.0f, blue = 1.0f;
        // Inks act as filters laid over each other, so their order does not matter: red factors of
        // 0.5 and 0.4 leave 0.2, which is 51.
        for (int i = 0; i < inputs; ++i) {
            const float* factor = &factors_[static_cast<std::size_t>(i)][levels_[static_cast<std::size_t>(i)][x] * 3u];
            red *= factor[0];
            green *= factor[1];
            blue *= factor[2];
        }
        pixel[0] = static_cast<uint8_t>(255.0f * red + 0.5f);
        pixel[1] = static_cast<uint8_t>(255.0f * green + 0.5f);
        pixel[2] = static_cast<uint8_t>(255.0f * blue + 0.5f);
    }
    std::fill(row_.begin() + static_cast<std::ptrdiff_t>(3 * inked), row_.end(), uint8_t{255});
    std::string error;
    if (!outputs_[0]->Add(row_.data(), error)) return Fail(error);
    for (int i = 0; options_.planes && i < inputs; ++i) {
        const auto plane = static_cast<std::size_t>(i);
        // The colour row has been handed on, so row_ serves as scratch for one byte a pixel.
        // Levels from inked on may be left over from earlier rows and are not read.
        for (std::size_t x = 0; x < inked; ++x) row_[x] = greys_[plane][levels_[plane][x]];
        std::fill(row_.begin() + static_cast<std::ptrdiff_t>(inked), row_.begin() + static_cast<std::ptrdiff_t>(width),
                  uint8_t{255});
        if (!outputs_[plane + 1]->Add(row_.data(), error)) return Fail(error);
    }
    // Counted once per page row, after the outputs have taken it; the blank fills are worked out
    // from this number.
    ++nextRow_;
    return true;
}

bool PagePainter::Finish() {
    if (!error_.empty()) return false;
    if (!EndPage()) return false;
    return true;
}

}  // namespace inkband::inspect
