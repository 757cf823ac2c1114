// Pictures of a stream's pages, painted while the stream is read a second
// time, band by band, so that no page is ever held whole:
//
//   page-0001.png        the page in colour: each of the driver core's
//                        planes in its ink (kit/plane_inks.h) on white
//                        paper, the inks multiplied together;
//   page-0001-0-C.png    with planes: one greyscale picture per plane the
//                        driver core sent (plane number and letter, so that
//                        K and k differ also where case does not), white
//                        for level 0 down to black for the plane's top level.
//
// Pixels are the driver core's: packed 3-level planes unpacked and the
// ten-plane split undone (plane_pixels.h). A picture covers the page's whole
// width and length, blank margins included, from the page index; without
// one, from the page's top left corner to the widest ink and the end of the
// last band sent. A scale of N shrinks it N times each way, each pixel the
// mean of an N x N block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "inspection/plane_pixels.h"
#include "inspection/png_file.h"
#include "kit/mode_catalog.h"

namespace inkband::inspect {

// A page's picture as the first reading found it: the driver core's pixels.
struct PagePlan {
    std::size_t number = 0;  // from 1
    const kit::CatalogEntry* entry = nullptr;
    int64_t width = 0;
    int64_t height = 0;
};

// Where a page's colour picture goes when it goes to no file (a
// comparison): its rows, top to bottom, 3 bytes (sRGB) a pixel, after the
// scale.
class PictureRows {
public:
    virtual ~PictureRows() = default;
    virtual bool Begin(const PagePlan& plan, int64_t width, int64_t height, std::string& error) = 0;
    virtual bool Row(const uint8_t* rgb, std::string& error) = 0;
    virtual bool End(std::string& error) = 0;
};

struct PictureOptions {
    std::string folder;
    bool planes = false;
    int scale = 1;
    // When set, the colour pictures go here instead of into files, and no
    // plane picture is made.
    PictureRows* rows = nullptr;
    // Only this page is painted (from 1); 0: every page.
    std::size_t onlyPage = 0;
};

// The most pixels one picture may have, after scaling.
inline constexpr int64_t kMaxPicturePixels = int64_t{1} << 28;

// Why the page's picture cannot be made at this scale (too large, with the
// scale that would do), or empty when it can.
std::string PictureSizeProblem(const PagePlan& plan, int scale);

// The file names of page `number`'s pictures.
std::string PagePictureName(std::size_t number);
std::string PlanePictureName(std::size_t number, int plane, char letter);

class PagePainter : public decoder::StreamListener {
public:
    // `plans` holds every page, in order. The decoder is stopped on a write
    // failure.
    PagePainter(const std::vector<PagePlan>& plans, const PictureOptions& options, decoder::StreamDecoder& decoder);
    ~PagePainter() override;

    // After the stream's end: finishes the last page.
    bool Finish();
    const std::string& error() const { return error_; }
    std::size_t pictures() const { return pictures_; }

    void OnPageStart(std::size_t page, uint64_t offset) override;
    void OnBandCommand(uint64_t offset, std::size_t planeIndex, unsigned char letter, int64_t band) override;
    void OnLine(unsigned char letter, int64_t lineNumber, const unsigned char* bytes, std::size_t length) override;
    void OnBandComplete(int64_t band) override;

private:
    class Picture;
    bool Fail(const std::string& why);
    bool StartPage(std::size_t page);
    bool EndPage();
    bool BlankRows(int64_t count);
    bool PaintRow(int lineInBand);

    const std::vector<PagePlan>& plans_;
    PictureOptions options_;
    decoder::StreamDecoder& decoder_;
    std::string error_;
    std::size_t pictures_ = 0;

    // The page being painted.
    const PagePlan* plan_ = nullptr;
    std::optional<PlanePixels> pixels_;
    std::vector<std::unique_ptr<Picture>> outputs_;  // the colour picture, then one per plane
    int64_t nextRow_ = 0;
    int64_t band_ = 0;

    // The band being read: per output plane, its lines' bytes.
    std::vector<std::vector<std::vector<unsigned char>>> bandLines_;

    // Per input plane: the colour factor of each level (red, green, blue) and
    // its grey.
    std::vector<std::vector<float>> factors_;
    std::vector<std::vector<uint8_t>> greys_;
    std::vector<std::vector<uint8_t>> levels_;   // a row's levels per input plane
    std::vector<uint8_t> codes_;                 // scratch for the second plane of a split pair
    std::vector<uint8_t> row_;
};

}  // namespace inkband::inspect
