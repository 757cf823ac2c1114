/*
 * Finds how far a print is shifted against its reference picture, then measures how different the
 * two look from a viewing distance. ComparePictures drives it: FindOffset searches for the shift
 * on luminance alone, coarse to fine, and two BlurredRows then deliver both pictures row by row,
 * the print moved by that shift. Each pair of blurred pixels goes through LabOfLinear and
 * DeltaE2000 into two Summary objects, one for the whole page and one for its inked part. The
 * offset has to be known before the print's rows are set up, and both row sources must advance
 * together. SizeMismatch is a separate check that the comparison does not call itself.
 */
#include "inspection/page_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace inkband::inspect {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// sRGB byte to light, 0..1.
const std::array<float, 256>& LinearOfByte() {
    // Built once, on the first call, and shared by the luminance search and the blur.
    static const std::array<float, 256> table = [] {
        std::array<float, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            // The curve has a straight part near black: byte 10 (0.0392) still falls on it, byte
            // 11 (0.0431) takes the power. Byte 255 gives 1, the value BlurredRows uses for white
            // paper.
            values[static_cast<std::size_t>(i)] =
                static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return values;
    }();
    return table;
}

// A pixel's luminance in light.
float Luminance(const uint8_t* pixel, const std::array<float, 256>& linear) {
    // The same weights as the y row in LabOfLinear, so the search and the colour difference agree
    // on what is light. They add up to 1 but for rounding, so white stays 1.
    return 0.2126729f * linear[pixel[0]] + 0.7151522f * linear[pixel[1]] + 0.0721750f * linear[pixel[2]];
}

// A picture's luminance at a scale of 2^level, each pixel the mean of its
// block (a partial block at the edges: the mean of the pixels it has).
struct Grey {
    int64_t width = 0, height = 0;
    std::vector<float> values;
    float at(int64_t x, int64_t y) const { return values[static_cast<std::size_t>(y * width + x)]; }
};

// Bytes are turned into light before they are averaged; a mean of the bytes themselves would come
// out too dark where ink and paper mix.
Grey HalfOf(const RgbPicture& picture) {
    const auto& linear = LinearOfByte();
    Grey half;
    // Rounded up, so an odd last column or row gets a block of its own: 5 pixels make 3, the third
    // from a single column.
    half.width = (picture.width + 1) / 2;
    half.height = (picture.height + 1) / 2;
    half.values.assign(static_cast<std::size_t>(half.width * half.height), 0.0f);
    // The pixels that fell into each block: 4 inside, 2 or 1 at an odd edge. Rounding the size up
    // gives every block at least one, so the division below never meets a zero.
    std::vector<float> counts(half.values.size(), 0.0f);
    for (int64_t y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.rgb.data() + static_cast<std::size_t>(y * picture.width * 3);
        const std::size_t out = static_cast<std::size_t>((y / 2) * half.width);
        for (int64_t x = 0; x < picture.width; ++x) {
            half.values[out + static_cast<std::size_t>(x / 2)] += Luminance(row + 3 * x, linear);
            counts[out + static_cast<std::size_t>(x / 2)] += 1.0f;
        }
    }
    for (std::size_t i = 0; i < half.values.size(); ++i) half.values[i] /= counts[i];
    return half;
}

// The further levels, made from the level above. Each value there counts as one, even if it came
// from a partial block.
Grey HalfOf(const Grey& grey) {
    Grey half;
    half.width = (grey.width + 1) / 2;
    half.height = (grey.height + 1) / 2;
    half.values.assign(static_cast<std::size_t>(half.width * half.height), 0.0f);
    std::vector<float> counts(half.values.size(), 0.0f);
    for (int64_t y = 0; y < grey.height; ++y) {
        for (int64_t x = 0; x < grey.width; ++x) {
            const auto at = static_cast<std::size_t>((y / 2) * half.width + x / 2);
            half.values[at] += grey.at(x, y);
            counts[at] += 1.0f;
        }
    }
    for (std::size_t i = 0; i < half.values.size(); ++i) half.values[i] /= counts[i];
    return half;
}

// The columns [first, end) of the reference that a print shifted by `shift`
// covers too.
void Overlap(int64_t referenceSize, int64_t printSize, int64_t shift, int64_t& first, int64_t& end) {
    // Reference position x lies on print position x + shift, and this serves rows as well as
    // columns. With a reference of 100, a print of 90 and a shift of -5, first is 5 and end is 95:
    // print positions 0 to 89. If first is not below end, nothing is shared.
    first = std::max<int64_t>(0, -shift);
    end = std::min(referenceSize, printSize - shift);
}

// The mean squared luminance difference where both pictures are, the print
// at (dx, dy); infinity when they share nothing.
double Mismatch(const Grey& print, const Grey& reference, int64_t dx, int64_t dy) {
    int64_t x0, x1, y0, y1;
    Overlap(reference.width, print.width, dx, x0, x1);
    Overlap(reference.height, print.height, dy, y0, y1);
    // Without this the division at the end would be by zero, or by a product of negative sizes.
    // Infinity loses to any shift that does overlap.
    if (x0 >= x1 || y0 >= y1) return std::numeric_limits<double>::infinity();
    double sum = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const float* r = &reference.values[static_cast<std::size_t>(y * reference.width)];
        const float* p = &print.values[static_cast<std::size_t>((y + dy) * print.width + dx)];
        // A row is summed in float for speed and then added to a double, so that small differences
        // are not lost in the total of a large picture.
        float row = 0;
        for (int64_t x = x0; x < x1; ++x) {
            const float d = p[x] - r[x];
            row += d * d;
        }
        sum += row;
    }
    // A mean and not a sum: otherwise a shift would look better merely because fewer pixels
    // overlap.
    return sum / static_cast<double>((x1 - x0) * (y1 - y0));
}

// A shift and how badly it fits: the print's pixel (x + dx, y + dy) lies on the reference's (x,
// y). A new one stands at no shift with infinite mismatch, so any measured shift beats it, and a
// search in which nothing overlaps ends at (0, 0).
struct Candidate {
    int64_t dx = 0, dy = 0;
    double mismatch = std::numeric_limits<double>::infinity();
};

// Whether `a` matches better than `b`: less mismatch, on a tie the smaller
// shift.
bool Better(const Candidate& a, const Candidate& b) {
    if (a.mismatch != b.mismatch) return a.mismatch < b.mismatch;
    // Two blank pages match equally well at every shift; this rule then settles on (0, 0) instead
    // of the first corner searched. With equal shifts too, the one found first stays.
    return std::llabs(a.dx) + std::llabs(a.dy) < std::llabs(b.dx) + std::llabs(b.dy);
}

// The best of the shifts within [cx - rx, cx + rx] x [cy - ry, cy + ry],
// clamped to +-limit, at full size: luminance from the bytes as it goes.
Candidate BestAtFullSize(const RgbPicture& print, const RgbPicture& reference, int64_t cx, int64_t cy, int64_t rx,
                         int64_t ry, int64_t limitX, int64_t limitY) {
    const auto& linear = LinearOfByte();
    std::vector<Candidate> candidates;
    // The rows are the outer loop on purpose: candidates with the same dy stand next to each
    // other, which the cached print row below relies on.
    for (int64_t dy = std::max(cy - ry, -limitY); dy <= std::min(cy + ry, limitY); ++dy) {
        for (int64_t dx = std::max(cx - rx, -limitX); dx <= std::min(cx + rx, limitX); ++dx) {
            // The 0 is a placeholder; the mismatch is set from sums and counts after the last row.
            candidates.push_back({dx, dy, 0});
        }
    }
    std::vector<double> sums(candidates.size(), 0.0);
    std::vector<int64_t> counts(candidates.size(), 0);
    std::vector<float> referenceRow(static_cast<std::size_t>(reference.width));
    std::vector<float> printRow(static_cast<std::size_t>(print.width));
    // The print row whose luminance printRow holds, -1 for none. For 3 x 3 shifts, each reference
    // row needs up to 3 conversions of a print row instead of 9.
    int64_t printRowAt = -1;
    for (int64_t y = 0; y < reference.height; ++y) {
        const uint8_t* r = reference.rgb.data() + static_cast<std::size_t>(y * reference.width * 3);
        for (int64_t x = 0; x < reference.width; ++x) referenceRow[static_cast<std::size_t>(x)] = Luminance(r + 3 * x, linear);
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const int64_t dx = candidates[i].dx, py = y + candidates[i].dy;
            if (py < 0 || py >= print.height) continue;
            if (printRowAt != py) {
                const uint8_t* p = print.rgb.data() + static_cast<std::size_t>(py * print.width * 3);
                for (int64_t x = 0; x < print.width; ++x) printRow[static_cast<std::size_t>(x)] = Luminance(p + 3 * x, linear);
                printRowAt = py;
            }
            int64_t x0, x1;
            Overlap(reference.width, print.width, dx, x0, x1);
            float row = 0;
            for (int64_t x = x0; x < x1; ++x) {
                const float d = printRow[static_cast<std::size_t>(x + dx)] - referenceRow[static_cast<std::size_t>(x)];
                row += d * d;
            }
            sums[i] += row;
            // A shift wider than the overlap gives x1 below x0; the loop above then does nothing,
            // and the count must not go down.
            counts[i] += std::max<int64_t>(0, x1 - x0);
        }
    }
    Candidate best;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Candidate c = candidates[i];
        // A candidate that met no common pixel has a sum of 0, which would otherwise pass for a
        // perfect match.
        c.mismatch = counts[i] > 0 ? sums[i] / static_cast<double>(counts[i]) : std::numeric_limits<double>::infinity();
        if (Better(c, best)) best = c;
    }
    return best;
}

// A picture blurred in light, row after row, over an area `width` pixels
// wide whose (x, y) is the picture's (x + dx, y + dy); white paper beyond
// the picture. Holds 2r + 1 rows blurred across.
class BlurredRows {
public:
    // Blurs the rows above the first one in advance, -r to r - 1, so that each Next has one row to
    // add. The picture and the kernel are kept by reference and must outlive the object; the
    // kernel's size must be odd, 2r + 1.
    BlurredRows(const RgbPicture& picture, int64_t dx, int64_t dy, int64_t width, const std::vector<float>& kernel)
        : picture_(picture), dx_(dx), dy_(dy), width_(width), kernel_(kernel),
          radius_(static_cast<int64_t>(kernel.size() / 2)),
          padded_(static_cast<std::size_t>((width + 2 * radius_) * 3)),
          across_(static_cast<std::size_t>(2 * radius_ + 1), std::vector<float>(static_cast<std::size_t>(width * 3))),
          out_(static_cast<std::size_t>(width * 3)) {
        for (int64_t y = -radius_; y < radius_; ++y) Across(y);
    }

    // The next row, from the top.
    const float* Next() {
        // Row y needs rows y - r to y + r. All but the last are still in their slots from earlier
        // calls, so rows can be had in order only, once each. The returned row holds width * 3
        // floats and is overwritten by the next call.
        const int64_t y = next_++;
        Across(y + radius_);
        std::fill(out_.begin(), out_.end(), 0.0f);
        for (int64_t k = -radius_; k <= radius_; ++k) {
            const float weight = kernel_[static_cast<std::size_t>(k + radius_)];
            const float* row = Slot(y + k).data();
            for (std::size_t i = 0; i < out_.size(); ++i) out_[i] += weight * row[i];
        }
        return out_.data();
    }

private:
    std::vector<float>& Slot(int64_t y) {
        const int64_t count = 2 * radius_ + 1;
        // The slots form a ring, where row y + r replaces row y - r - 1. The second remainder is
        // for rows above the area, since % keeps the sign: with 7 slots, row -1 goes to slot 6.
        return across_[static_cast<std::size_t>(((y % count) + count) % count)];
    }

    // Area row y blurred across into its slot.
    void Across(int64_t y) {
        const auto& linear = LinearOfByte();
        const int64_t py = y + dy_;
        // White first, then the picture's pixels over it: whatever lies outside the picture, whole
        // rows included, stays 1.
        std::fill(padded_.begin(), padded_.end(), 1.0f);
        if (py >= 0 && py < picture_.height) {
            const uint8_t* row = picture_.rgb.data() + static_cast<std::size_t>(py * picture_.width * 3);
            for (int64_t x = -radius_; x < width_ + radius_; ++x) {
                const int64_t px = x + dx_;
                if (px < 0 || px >= picture_.width) continue;
                float* to = &padded_[static_cast<std::size_t>((x + radius_) * 3)];
                for (int c = 0; c < 3; ++c) to[c] = linear[row[px * 3 + c]];
            }
        }
        float* out = Slot(y).data();
        const auto taps = static_cast<std::size_t>(2 * radius_ + 1);
        for (int64_t x = 0; x < width_; ++x) {
            float sum[3] = {0, 0, 0};
            // The padded row begins r pixels before the area, so taps 0 to 2r from here cover x -
            // r to x + r without a test at the edges.
            const float* in = &padded_[static_cast<std::size_t>(x * 3)];
            for (std::size_t k = 0; k < taps; ++k) {
                const float weight = kernel_[k];
                sum[0] += weight * in[3 * k];
                sum[1] += weight * in[3 * k + 1];
                sum[2] += weight * in[3 * k + 2];
            }
            for (int c = 0; c < 3; ++c) out[x * 3 + c] = sum[c];
        }
    }

    const RgbPicture& picture_;
    int64_t dx_, dy_, width_;
    const std::vector<float>& kernel_;
    // Must stay declared before the buffers: members are initialised in this order, and the sizes
    // of padded_ and across_ come from it.
    int64_t radius_;
    std::vector<float> padded_;
    std::vector<std::vector<float>> across_;
    std::vector<float> out_;
    int64_t next_ = 0;
};

// Differences in bins of 0.01, for the percentile; the sum and the largest
// exactly.
class Summary {
public:
    void Add(double delta) {
        ++pixels_;
        sum_ += delta;
        max_ = std::max(max_, delta);
        // Exact zeros are counted apart: in the first bin they would be reported as 0.01, though
        // the pictures are equal there.
        if (delta == 0) {
            ++zeros_;
            return;
        }
        // The last bin takes everything from 299.99 up. The limit is applied before the conversion
        // to an integer, so a huge value cannot run past the bins.
        const auto bin = static_cast<std::size_t>(std::min(delta / kBin, static_cast<double>(kBins - 1)));
        ++bins_[bin];
    }

    DeltaSummary Result() const {
        DeltaSummary summary;
        summary.pixels = pixels_;
        if (pixels_ == 0) return summary;
        summary.mean = sum_ / static_cast<double>(pixels_);
        summary.max = max_;
        // The least value that 95 % of the pixels do not exceed, rounded up to
        // its bin's upper edge.
        const auto wanted = static_cast<int64_t>(std::ceil(0.95 * static_cast<double>(pixels_)));
        // Starts with the zeros, the smallest values. If they alone reach 95 %, the loop does not
        // run and p95 keeps its initial value.
        int64_t count = zeros_;
        for (std::size_t bin = 0; count < wanted && bin < kBins; ++bin) {
            count += bins_[bin];
            // Of 20 pixels, 19 are wanted: with 18 zeros, one 0.503 and one 2, bin 50 reaches 19
            // and p95 is 0.51. The minimum keeps the bin's edge from exceeding the largest
            // difference.
            if (count >= wanted) summary.p95 = std::min(max_, static_cast<double>(bin + 1) * kBin);
        }
        return summary;
    }

private:
    static constexpr double kBin = 0.01;
    static constexpr std::size_t kBins = 30000;
    std::vector<int64_t> bins_ = std::vector<int64_t>(kBins, 0);
    int64_t zeros_ = 0;
    int64_t pixels_ = 0;
    double sum_ = 0;
    double max_ = 0;
};

}  // namespace

// Takes light as the blur leaves it, not sRGB bytes. The divisors of x and z are the sums of their
// rows, so (1, 1, 1) gives L 100 with a and b at 0, but for rounding.
Lab LabOfLinear(double red, double green, double blue) {
    // sRGB's primaries and D65 white (IEC 61966-2-1).
    const double x = (0.4124564 * red + 0.3575761 * green + 0.1804375 * blue) / 0.95047;
    const double y = 0.2126729 * red + 0.7151522 * green + 0.0721750 * blue;
    const double z = (0.0193339 * red + 0.1191920 * green + 0.9503041 * blue) / 1.08883;
    auto f = [](double t) {
        constexpr double kEdge = 216.0 / 24389.0;  // (6/29)^3
        // The line and the cube root meet at the edge, both 6/29 there. Black gets 16/116, which
        // makes L exactly the 0 it should be.
        return t > kEdge ? std::cbrt(t) : t * (24389.0 / 27.0) / 116.0 + 16.0 / 116.0;
    };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// The CIEDE2000 colour difference with all its weighting factors at 1. The order of the two
// colours does not change the result beyond rounding.
double DeltaE2000(const Lab& first, const Lab& second) {
    auto seventh = [](double v) {
        const double square = v * v;
        return square * square * square * v;
    };
    constexpr double k25 = 6103515625.0;  // 25^7
    const double c1 = std::hypot(first.a, first.b), c2 = std::hypot(second.a, second.b);
    const double cMean7 = seventh((c1 + c2) / 2);
    // Stretches a for dull colours: g is near 0.5 close to grey, about 0.15 at a mean chroma of
    // 25, and goes to 0 for strong colours.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + k25)));
    const double a1 = (1 + g) * first.a, a2 = (1 + g) * second.a;
    const double c1p = std::hypot(a1, first.b), c2p = std::hypot(a2, second.b);
    auto hue = [](double b, double a) {
        if (a == 0 && b == 0) return 0.0;
        const double h = std::atan2(b, a) * 180.0 / kPi;
        return h < 0 ? h + 360.0 : h;
    };
    const double h1 = hue(first.b, a1), h2 = hue(second.b, a2);
    const double dL = second.L - first.L;
    const double dC = c2p - c1p;
    double dh = 0;
    if (c1p * c2p != 0) {
        // The shorter way round the hue circle: from 350 to 10 is -340, which becomes 20. If
        // either colour is grey, its hue means nothing and dh stays 0.
        dh = h2 - h1;
        if (dh > 180) dh -= 360;
        if (dh < -180) dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(Radians(dh / 2));
    const double lMean = (first.L + second.L) / 2;
    const double cMean = (c1p + c2p) / 2;
    // Kept as the sum when one colour is grey: a grey's hue is 0, so the sum is the other colour's
    // hue.
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::fabs(h1 - h2) <= 180) {
            hMean = (h1 + h2) / 2;
        } else {
            // The middle of the shorter arc, across 0: hues 350 and 10 give 0, and 350 and 5 give
            // 357.5. A plain mean would land on the opposite side of the circle.
            hMean = h1 + h2 < 360 ? (h1 + h2 + 360) / 2 : (h1 + h2 - 360) / 2;
        }
    }
    const double t = 1 - 0.17 * std::cos(Radians(hMean - 30)) + 0.24 * std::cos(Radians(2 * hMean)) +
                     0.32 * std::cos(Radians(3 * hMean + 6)) - 0.20 * std::cos(Radians(4 * hMean - 63));
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double c7 = seventh(cMean);
    const double rc = 2 * std::sqrt(c7 / (c7 + k25));
    const double l50 = (lMean - 50) * (lMean - 50);
    // A lightness step counts fully at mid grey and less towards both ends: the divisor is 1 at a
    // mean L of 50 and about 1.75 at 100.
    const double sl = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sc = 1 + 0.045 * cMean;
    const double sh = 1 + 0.015 * cMean * t;
    // Couples chroma and hue differences around hue 275, in the blues; far from there dTheta is
    // nearly 0 and the term vanishes.
    const double rt = -std::sin(Radians(2 * dTheta)) * rc;
    const double l = dL / sl, c = dC / sc, h = dH / sh;
    // The coupled term may be negative, so rounding must not take the root's argument below 0.
    return std::sqrt(std::max(0.0, l * l + c * c + h * h + rt * c * h));
}

// The blur's angle laid out on paper at the viewing distance, then turned from millimetres into
// pixels. It grows in proportion to dpi, so the same print is judged alike at any resolution.
double BlurSigma(double dpi) {
    const double millimetres = kViewingDistanceMm * std::tan(Radians(kBlurArcMinutes / 60.0));
    return millimetres * dpi / 25.4;
}

std::string SizeMismatch(int64_t pageWidth, int64_t pageHeight, int64_t referenceWidth, int64_t referenceHeight) {
    auto fits = [](int64_t page, int64_t reference) {
        // Whole pixels, from the page's side and not the reference's: a side of 4960 allows 49,
        // one of 150 the minimum of 2.
        const int64_t slack = std::max<int64_t>(2, page / 100);
        return std::llabs(page - reference) <= slack;
    };
    if (fits(pageWidth, referenceWidth) && fits(pageHeight, referenceHeight)) return "";
    return "the reference is " + std::to_string(referenceWidth) + " x " + std::to_string(referenceHeight) +
           " pixels and the page " + std::to_string(pageWidth) + " x " + std::to_string(pageHeight) +
           ": they differ by more than 1 % (or 2 pixels) a side, so they are not one page at one resolution; render "
           "the reference at the page's resolution and paper";
}

// Fills in the window, the offset and the edge flag of the result, and leaves its other fields
// alone.
void FindOffset(const RgbPicture& print, const RgbPicture& reference, Comparison& result) {
    result.windowX = std::max<int64_t>(kLeastSearch, std::llround(kSearchPart * static_cast<double>(reference.width)));
    result.windowY = std::max<int64_t>(kLeastSearch, std::llround(kSearchPart * static_cast<double>(reference.height)));
    // Luminance pyramids from half size down, until the window is at most 8
    // pixels a side; a level smaller than 32 pixels a side is not used.
    std::vector<Grey> prints, references;
    // The window in pixels of a level, rounded up so that no shift is lost. A window of 100 gives
    // 50, 25, 13 and 7 at levels 1 to 4, so four levels are built.
    auto windowAt = [](int64_t window, std::size_t level) { return (window + (int64_t{1} << level) - 1) >> level; };
    while (std::max(windowAt(result.windowX, prints.size()), windowAt(result.windowY, prints.size())) > 8) {
        // Entry 0 is already half size: level n is at index n - 1, and level 0, the full size, is
        // never stored.
        prints.push_back(prints.empty() ? HalfOf(print) : HalfOf(prints.back()));
        references.push_back(references.empty() ? HalfOf(reference) : HalfOf(references.back()));
        if (std::min({references.back().width, references.back().height, prints.back().width, prints.back().height}) <
            32) {
            // Both go, since the two pyramids must have equally many levels. The coarsest level
            // left may then have a window of more than 8.
            prints.pop_back();
            references.pop_back();
            break;
        }
    }
    // The coarsest level searched whole; each finer one within a pixel of
    // the coarser one's best.
    const std::size_t levels = prints.size();
    Candidate best;
    if (levels == 0) {
        // The window is small already, or the pictures are too small to halve, so every shift is
        // tried on the pixels themselves.
        best = BestAtFullSize(print, reference, 0, 0, result.windowX, result.windowY, result.windowX, result.windowY);
    } else {
        const int64_t wx = windowAt(result.windowX, levels), wy = windowAt(result.windowY, levels);
        for (int64_t dy = -wy; dy <= wy; ++dy) {
            for (int64_t dx = -wx; dx <= wx; ++dx) {
                const Candidate c{dx, dy, Mismatch(prints.back(), references.back(), dx, dy)};
                if (Better(c, best)) best = c;
            }
        }
        // With a single level this starts at 0 and does not run, leaving the last step to the full
        // size.
        for (std::size_t level = levels - 1; level >= 1; --level) {
            const int64_t lx = windowAt(result.windowX, level), ly = windowAt(result.windowY, level);
            const int64_t cx = best.dx * 2, cy = best.dy * 2;
            best = Candidate{};
            // A shift doubles from one level to the next, and the pixel either side makes up for
            // the halving. The clamp matters because windows are rounded up: 7 becomes 14, but a
            // window of 13 leaves just 13 to try.
            for (int64_t dy = std::max(cy - 1, -ly); dy <= std::min(cy + 1, ly); ++dy) {
                for (int64_t dx = std::max(cx - 1, -lx); dx <= std::min(cx + 1, lx); ++dx) {
                    const Candidate c{dx, dy, Mismatch(prints[level - 1], references[level - 1], dx, dy)};
                    if (Better(c, best)) best = c;
                }
            }
        }
        best = BestAtFullSize(print, reference, best.dx * 2, best.dy * 2, 1, 1, result.windowX, result.windowY);
    }
    result.offsetX = best.dx;
    result.offsetY = best.dy;
    // A best shift on the border of the window may mean that the true one lies outside it.
    result.atWindowEdge = std::llabs(best.dx) == result.windowX || std::llabs(best.dy) == result.windowY;
}

Comparison ComparePictures(const RgbPicture& print, const RgbPicture& reference, double dpi) {
    Comparison result;
    FindOffset(print, reference, result);
    result.sigma = BlurSigma(dpi);
    // The weights are cut off at three sigma: a sigma of 1.5 gives a radius of 5 and 11 weights. A
    // dpi above 0 is required, as sigma divides below.
    const auto radius = static_cast<int64_t>(std::ceil(3 * result.sigma));
    std::vector<float> kernel(static_cast<std::size_t>(2 * radius + 1));
    double total = 0;
    for (int64_t k = -radius; k <= radius; ++k) {
        const double w = std::exp(-0.5 * static_cast<double>(k * k) / (result.sigma * result.sigma));
        kernel[static_cast<std::size_t>(k + radius)] = static_cast<float>(w);
        total += w;
    }
    // Brings the sum to 1, so that blurring leaves even areas, and white paper above all, as light
    // as they were.
    for (float& w : kernel) w = static_cast<float>(w / total);

    const Lab white = LabOfLinear(1, 1, 1);
    // The plain distance in Lab from white paper, whose own a and b are 0 and so left out. From 1
    // up a pixel counts as inked.
    auto fromPaper = [&white](const Lab& lab) {
        return std::sqrt((lab.L - white.L) * (lab.L - white.L) + lab.a * lab.a + lab.b * lab.b);
    };
    // Both areas have the reference's size, and the print's is moved by the offset found. Where
    // the shifted print does not reach, it counts as white paper.
    BlurredRows printRows(print, result.offsetX, result.offsetY, reference.width, kernel);
    BlurredRows referenceRows(reference, 0, 0, reference.width, kernel);
    Summary page, inked;
    for (int64_t y = 0; y < reference.height; ++y) {
        const float* p = printRows.Next();
        const float* r = referenceRows.Next();
        for (int64_t x = 0; x < reference.width; ++x, p += 3, r += 3) {
            // Equal pixels, mostly bare paper, skip the costly formula. One Lab value then answers
            // for both pictures.
            if (p[0] == r[0] && p[1] == r[1] && p[2] == r[2]) {
                page.Add(0);
                const Lab lab = LabOfLinear(r[0], r[1], r[2]);
                if (fromPaper(lab) >= 1) inked.Add(0);
                continue;
            }
            const Lab pl = LabOfLinear(p[0], p[1], p[2]);
            const Lab rl = LabOfLinear(r[0], r[1], r[2]);
            const double delta = DeltaE2000(rl, pl);
            page.Add(delta);
            // Ink in either picture is enough, so that a mark missing from the print counts as
            // much as one too many. If 10 of 100 pixels are inked and differ by 5, the page's mean
            // is 0.5 and the inked one 5.
            if (fromPaper(pl) >= 1 || fromPaper(rl) >= 1) inked.Add(delta);
        }
    }
    result.page = page.Result();
    result.inked = inked.Result();
    return result;
}

}  // namespace inkband::inspect
