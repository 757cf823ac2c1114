/*
 * Runs the print programs as child processes, prints rasters inside the test process, and measures
 * what the resulting streams put on paper. One group of functions writes inputs (PostScript, PNG,
 * JPEG, TIFF), another turns them into raster, PDF or streams, and a third decodes a stream and
 * compares its ink with places and tones worked out from the registration page. PrintRasterHere
 * hooks into a job's events, so the planes it hands over can be set beside the decoded ones, and
 * HandedToPixels then unpacks them. Most helpers that can fail return a message, with the empty
 * string for success.
 */
#include "print_fixtures.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <png.h>
#include <signal.h>
#include <sys/socket.h>
#include <tiffio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include <jpeglib.h>

#include "cups-filters/queue_options.h"
#include "printpath/job/source_pages.h"
#include "printpath/sources/cups_raster_source.h"
#include "printpath/sources/png_source.h"
#include "system/child_process.h"

// POSIX leaves the declaration of this variable to the program. RunProgram walks it up to its null
// end.
extern char** environ;

namespace inkband::test {

// Lets the kernel choose by binding to port 0 and reads the choice back with getsockname. The
// socket is closed before the return because the server under test has to bind the port itself, so
// nothing reserves it in between.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves sin_port at 0, which is the request for any free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

std::string TestPagePath() { return INKBAND_TEST_PAGE; }
std::string RegistrationPagePath() { return INKBAND_REGISTRATION_PAGE; }
std::string FilterPath() { return INKBAND_FILTER; }
std::string PreFilterPath() { return INKBAND_PRE_FILTER; }
std::string ImageFilterPath() { return INKBAND_IMAGE_FILTER; }
std::string PrintToolPath() { return INKBAND_PRINT_TOOL; }
std::string CheckStreamPath() { return INKBAND_CHECK_STREAM; }
std::string PpdPath() { return INKBAND_PPD_FILE; }

// Whatever an earlier run left under this name is deleted first. Two calls with the same name
// share one folder and the second empties it, so each test needs its own name and calls this
// before it writes anything.
std::string TestFolder(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(INKBAND_TEST_OUTPUT) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

// A file that cannot be opened gives an empty string, the same as an empty file, so a test that
// must tell them apart has to check that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The child's streams are files and not pipes. It can therefore write any amount without blocking
// while this side only waits, and its output is read once it has ended.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::string& input, const std::string& outputFile,
               const std::vector<std::string>& environment, double seconds) {
    ProgramRun run;
    std::FILE* errors = std::tmpfile();
    std::FILE* output = outputFile.empty() ? std::tmpfile() : std::fopen(outputFile.c_str(), "wb");
    // Close-on-exec keeps this descriptor from staying open in the child under its own number.
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<std::string> variables;
    if (!environment.empty()) {
        // The caller's variables, those named in `environment` replaced.
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string text = *variable;
            // The name keeps its '=' so that PATH= does not match PATHS=x. An entry without '='
            // gives an empty name, since npos + 1 wraps to 0; that matches any given variable, so
            // the entry is left out.
            const std::string name = text.substr(0, text.find('=') + 1);
            bool replaced = false;
            for (const std::string& given : environment) replaced = replaced || given.compare(0, name.size(), name) == 0;
            if (!replaced) variables.push_back(text);
        }
        variables.insert(variables.end(), environment.begin(), environment.end());
    }
    system::ChildProcess child;
    system::ChildStreams streams;
    streams.in = in;
    streams.out = output != nullptr ? fileno(output) : -1;
    streams.err = errors != nullptr ? fileno(errors) : -1;
    // The child starts only when all three streams are open. Otherwise status keeps its initial -1
    // and the child's own error text is reported.
    if (in >= 0 && output != nullptr && errors != nullptr && child.Start(argv, streams, variables)) {
        // On a timeout the child is killed and then waited for, so it has ended before its output
        // is read below. The status is set to -1 afterwards, and the note about time comes before
        // whatever the child wrote to standard error.
        if (!child.WaitFor(seconds, run.status)) {
            child.Signal(SIGKILL);
            child.Wait();
            run.status = -1;
            run.errors = "(ran out of time) ";
        }
    } else {
        run.errors = child.error();
    }
    if (in >= 0) close(in);
    // The child wrote through the same open file, which left the position at the end, so the file
    // has to be rewound before it is read.
    auto slurp = [](std::FILE* file) {
        std::string text;
        std::fflush(file);
        std::rewind(file);
        char buffer[65536];
        std::size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
        return text;
    };
    if (errors != nullptr) {
        run.errors += slurp(errors);
        std::fclose(errors);
    }
    if (output != nullptr) {
        // A named output file was opened for writing only and is left for the caller to read;
        // run.output stays empty then.
        if (outputFile.empty()) run.output = slurp(output);
        std::fclose(output);
    }
    return run;
}

// Only the input of the caller's request is replaced, in a copy. The raster arrives on
// Ghostscript's standard output, which RunProgram sends straight to the file.
std::string RenderTestPage(const printpath::GhostscriptRequest& request, const std::string& raster) {
    printpath::GhostscriptRequest page = request;
    page.input = TestPagePath();
    std::string absolute;
    std::string error;
    if (!printpath::AbsolutePath(page.input, absolute, error)) return error;
    const ProgramRun run = RunProgram(printpath::GhostscriptArguments(page, absolute), "", raster);
    if (run.status != 0) return "Ghostscript: exit " + std::to_string(run.status) + ": " + run.errors;
    return "";
}

namespace {

// Gives one level per pixel, the leftmost pixel in a byte's highest bits. With 2 bits a pixel, x =
// 5 is in byte 5 / 4 = 1 and the shift is 8 - 2 * 2 = 4, so bits 5 and 4 are taken. The depth must
// divide 8.
std::vector<uint8_t> Unpack(const HandedPlane& plane, int bits, uint32_t width) {
    std::vector<uint8_t> levels(width, 0);
    if (!plane.present) return levels;
    const uint32_t perByte = static_cast<uint32_t>(8 / bits);
    // Recording stops at the byte of the last inked pixel, so pixels past the stored bytes keep
    // level 0.
    for (uint32_t x = 0; x < width && x / perByte < plane.bytes.size(); ++x) {
        const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
        levels[x] = static_cast<uint8_t>((plane.bytes[x / perByte] >> shift) & ((1 << bits) - 1));
    }
    return levels;
}

}  // namespace

// Replaces the job's pageStarted and lineSent handlers. Both hold references to their arguments,
// so `job` and `pages` must stay in place and alive until the job has ended.
void RecordHandedPlanes(printpath::PrintJob& job, std::vector<HandedPage>& pages) {
    job.events.pageStarted = [&pages](const printpath::PageInfo& page) {
        pages.push_back(HandedPage{page.entry, page.width, page.height, {}});
    };
    job.events.lineSent = [&pages, &job](const printpath::PageInfo&, const RasterLine& line) {
        // The entry is looked up when a line arrives, not when the handlers are installed, so they
        // can be set before the job has started.
        const kit::CatalogEntry& entry = *job.entry;
        HandedLine handed{line.lineNumber, {}};
        for (int i = 0; i < entry.inputPlaneCount; ++i) {
            const PlaneLine& plane = line.planes[i];
            HandedPlane copy;
            // An absent plane is still added, with zero counts and no bytes, so that an index into
            // the recorded planes equals the input plane's number.
            copy.present = plane.data != nullptr;
            if (copy.present) {
                copy.pixelCount = plane.pixelCount;
                copy.leadingBlank = plane.leadingBlank;
                copy.trailingBlank = plane.trailingBlank;
                // The bytes up to the one that holds the last pixel with ink.
                const int32_t last = plane.pixelCount - plane.trailingBlank - 1;
                // For 100 pixels of 2 bits with 20 blank at the end, last is 79 and the count is
                // 158 / 8 + 1 = 20 bytes. A wholly blank plane has last = -1 and copies nothing.
                // Leading blank bytes are kept, so offsets still count from pixel 0.
                const auto count = static_cast<std::size_t>(last < 0 ? 0 : (last * entry.inputs[i].bitsPerPixel) / 8 + 1);
                copy.bytes.assign(plane.data, plane.data + count);
            }
            handed.planes.push_back(std::move(copy));
        }
        // This relies on pageStarted having run before the page's first line; without a page there
        // is no last element to add to.
        pages.back().lines.push_back(std::move(handed));
    };
}

// Goes through the same steps as a print: options to request, request to catalogue entry, raster
// to source, then the job itself into memory. A failure before the job starts returns with only
// the error set.
HandedJob PrintRasterHere(const std::string& raster, const std::string& options) {
    HandedJob handed;
    printpath::PrintRequest request;
    std::string error;
    const kit::CatalogEntry* entry = nullptr;
    // The entry is looked up only after the options were read, because it depends on
    // request.choice. Either step leaves its message in the same string.
    if (!filter::ReadJobRequest(options, nullptr, request, error) ||
        (entry = printpath::EntryOrError(request.choice, error)) == nullptr) {
        handed.error = error;
        return handed;
    }
    std::unique_ptr<printpath::RasterSource> source = printpath::OpenRasterFile(raster, error);
    if (source == nullptr) {
        handed.error = error;
        return handed;
    }
    printpath::MemorySink sink;
    printpath::PrintJob job;
    // The recorder goes in before StartJob so that no page or line can pass unrecorded.
    RecordHandedPlanes(job, handed.pages);
    // Pages are printed only if the job started, but EndJob runs either way and supplies the
    // error. The stream is taken even after a failure, so it may hold part of a job.
    if (printpath::StartJob(job, request, *entry, sink)) printpath::PrintSourcePages(job, *source);
    handed.error = printpath::EndJob(job).error;
    handed.stream.assign(sink.bytes.begin(), sink.bytes.end());
    return handed;
}

std::string MakeTestPagePdf(const std::string& pdf) {
    const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                                       "-sOutputFile=" + pdf, TestPagePath()});
    return run.status == 0 ? "" : "Ghostscript: exit " + std::to_string(run.status) + ": " + run.errors;
}

// libpng reads the rows through bare pointers and trusts the header for their size. There must be
// `height` rows, each with all the bytes that `width`, `colourType` and `depth` call for.
void WritePng(const std::string& path, int colourType, int depth, uint32_t width, uint32_t height,
              const std::vector<std::vector<unsigned char>>& rows, bool interlaced, uint32_t dpi) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, depth, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Palette images have just two colours, red at index 0 and blue at 1, so their samples
        // must be 0 or 1.
        png_color palette[2] = {{255, 0, 0}, {0, 0, 255}};
        png_set_PLTE(png, info, palette, 2);
    }
    if (dpi != 0) {
        // PNG states resolution per metre, rounded here to the nearest whole number: 300 dpi is
        // 11811.02 and becomes 11811. It has to be set before png_write_info, which writes the
        // chunk.
        const auto perMetre = static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
        png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
    }
    png_write_info(png, info);
    // png_write_image wants the whole image at once, as it goes over the rows several times when
    // interlacing.
    std::vector<png_bytep> pointers;
    for (const auto& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

namespace {

// Where a point of the registration page (in points, from its top left)
// lands on the sheet, in pixels at `dpi`. Fit: the page scaled into 270 x
// 414 points, which takes it to 270 x 405, centred 9 points in across and
// 13.5 down.
struct SheetPlace {
    uint32_t dpi;
    Laid laid;
    // At 300 dpi a point 36 in from the left lands at pixel 150 at actual size. Fitted, it lands
    // at (9 + 36 * 0.9375) * 300 / 72 = 178.125.
    double X(double points) const { return (Left() + points * Scale()) * dpi / 72; }
    double Y(double points) const { return (Top() + points * Scale()) * dpi / 72; }
    // The width decides the scale: 270 / 288 = 0.9375 is less than 414 / 432. The height becomes
    // 405, and half of the 9 points left over plus the 9 point margin gives the 13.5 in Top.
    double Scale() const { return laid == Laid::kFit ? 270.0 / 288 : 1; }
    double Left() const { return laid == Laid::kFit ? 9 : 0; }
    double Top() const { return laid == Laid::kFit ? 13.5 : 0; }
};

// The stream's one page, decoded; "" or what is wrong.
std::string DecodeOnePage(const std::string& stream, decoder::StreamDecode& decoded) {
    // The only page start given is byte 0, so no index is needed. `decoded` is filled in even when
    // a problem is returned.
    decoded = decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), {0});
    if (!decoded.ok) return "the stream does not decode: " + decoded.error;
    if (decoded.pages.size() != 1) return std::to_string(decoded.pages.size()) + " pages";
    return "";
}

// The share of the pixels in [x0, x1) x [y0, y1) that a 1-bit plane inks.
double Coverage(const std::map<int64_t, decoder::Line>& plane, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // Lines missing from the plane and bytes past a line's end count as blank, yet the share is of
    // the whole rectangle, which must not be empty. Pixel x = 10 is bit 5 of byte 1, as the
    // highest bit is leftmost.
    int64_t inked = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const auto line = plane.find(y);
        if (line == plane.end()) continue;
        for (int64_t x = x0; x < x1; ++x) {
            const auto byte = static_cast<std::size_t>(x / 8);
            if (byte < line->second.size() && ((line->second[byte] >> (7 - x % 8)) & 1) != 0) ++inked;
        }
    }
    return static_cast<double>(inked) / static_cast<double>((x1 - x0) * (y1 - y0));
}

}  // namespace

// Takes the mean position of the black pixels near each expected mark and compares it with the
// calculated place. It goes on after a bad mark, so the text lists all that are wrong.
std::string RegistrationProblem(const std::string& stream, uint32_t dpi, Laid laid) {
    decoder::StreamDecode decoded;
    if (const std::string problem = DecodeOnePage(stream, decoded); !problem.empty()) return problem;
    const auto black = decoded.pages[0].planes.find('K');
    if (black == decoded.pages[0].planes.end()) return "no K plane";
    // The centre of the ink around each mark's place: 27 points (as the page
    // is laid) each way, clear of the colour patches.
    const SheetPlace place{dpi, laid};
    // The marks' centres in points, each 36 in from two edges of the 288 x 432 page.
    const double marks[4][2] = {{36, 36}, {252, 36}, {36, 396}, {252, 396}};
    // The window shrinks with the page when it is fitted. At 300 dpi and actual size it reaches
    // 112.5 pixels each way.
    const double reach = 27 * place.Scale() * dpi / 72;
    std::string problems;
    for (int i = 0; i < 4; ++i) {
        const double ex = place.X(marks[i][0]), ey = place.Y(marks[i][1]);
        // Holds the sum of x, the sum of y and the number of inked pixels.
        double sum[3] = {};
        for (const auto& [line, bytes] : black->second) {
            // Half a pixel is added because a pixel's centre is meant: the sheet places are
            // continuous, and pixel 0 spans 0 to 1.
            const double y = static_cast<double>(line) + 0.5;
            if (std::fabs(y - ey) > reach) continue;
            for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
                for (int bit = 0; bit < 8; ++bit) {
                    if (((bytes[byte] >> (7 - bit)) & 1) == 0) continue;
                    const double x = static_cast<double>(byte * 8 + static_cast<std::size_t>(bit)) + 0.5;
                    if (std::fabs(x - ex) > reach) continue;
                    sum[0] += x;
                    sum[1] += y;
                    sum[2] += 1;
                }
            }
        }
        // Without ink there is no mean to take, and the division below would be by zero.
        if (sum[2] == 0) {
            problems += "no mark " + std::to_string(i) + "; ";
            continue;
        }
        const double x = sum[0] / sum[2], y = sum[1] / sum[2];
        if (std::fabs(x - ex) > 1 || std::fabs(y - ey) > 1) {
            problems += "mark " + std::to_string(i) + " at (" + std::to_string(x) + ", " + std::to_string(y) + "), not (" +
                        std::to_string(ex) + ", " + std::to_string(ey) + "); ";
        }
    }
    return problems;
}

// Measures the ink share in the middle of each patch on all four planes, so ink on a wrong plane
// is caught as well as ink missing from the right one.
std::string RegistrationColourProblem(const std::string& stream, uint32_t dpi, Laid laid, bool grey) {
    decoder::StreamDecode decoded;
    if (const std::string problem = DecodeOnePage(stream, decoded); !problem.empty()) return problem;
    const auto& planes = decoded.pages[0].planes;
    // Each patch: its top left on the page (points from the top left), its
    // light, and the inks it must get in colour.
    struct Patch {
        // The name is more than a label: "grey" selects the luminance tone below, so renaming that
        // patch changes what is expected of it.
        const char* name;
        double left, top;
        int r, g, b;
        const char* inks;
    };
    // Two rows of four patches, each 36 points square and touching its neighbours. The secondary
    // colours need two inks: red, for example, is magenta over yellow.
    const Patch patches[] = {
        {"cyan", 72, 180, 0, 255, 255, "C"},     {"magenta", 108, 180, 255, 0, 255, "M"},
        {"yellow", 144, 180, 255, 255, 0, "Y"},  {"black", 180, 180, 0, 0, 0, "K"},
        {"red", 72, 216, 255, 0, 0, "MY"},       {"green", 108, 216, 0, 255, 0, "CY"},
        {"blue", 144, 216, 0, 0, 255, "CM"},     {"grey", 180, 216, 128, 128, 128, "K"},
    };
    const SheetPlace place{dpi, laid};
    std::string problems;
    for (const Patch& patch : patches) {
        // The patch's middle: 9 points in from each side.
        const auto x0 = static_cast<int64_t>(std::ceil(place.X(patch.left + 9)));
        // Rounding the near edge up and the far edge down leaves out pixels that are only partly
        // inside. For the cyan patch at 300 dpi and actual size, 337.5 and 412.5 give columns 338
        // to 411.
        const auto x1 = static_cast<int64_t>(std::floor(place.X(patch.left + 27)));
        const auto y0 = static_cast<int64_t>(std::ceil(place.Y(patch.top + 9)));
        const auto y1 = static_cast<int64_t>(std::floor(place.Y(patch.top + 27)));
        const std::string inks = grey || std::string(patch.name) == "grey" ? "K" : patch.inks;
        for (const char plane : std::string("CMYK")) {
            const auto found = planes.find(plane);
            // A plane the page does not have counts as no ink, which is right wherever none is
            // wanted.
            const double coverage = found == planes.end() ? 0 : Coverage(found->second, x0, y0, x1, y1);
            // The share a tone gets: full for a solid ink, its darkness on
            // black for a grey (by luminance in black ink alone).
            double want = inks.find(plane) == std::string::npos ? 0 : 1;
            if (plane == 'K' && (grey || std::string(patch.name) == "grey")) {
                // The weights add up to 256, and 128 rounds the division. The grey patch has
                // luminance 128 and wants 1 - 128 / 255, about 0.50; red printed in black alone
                // has 77 and wants about 0.70.
                want = 1 - ((77 * patch.r + 150 * patch.g + 29 * patch.b + 128) / 256) / 255.0;
            }
            // Comparing exactly is sound here, since 0 and 1 are either assigned or come out of
            // the formula without rounding. Tones between them get the wider tolerance.
            const bool solid = want == 0 || want == 1;
            if (std::fabs(coverage - want) > (solid ? 0.03 : 0.08)) {
                problems += std::string(patch.name) + " inks " + std::to_string(static_cast<int>(coverage * 100)) +
                            " % of " + plane + ", not " + std::to_string(static_cast<int>(want * 100)) + " %; ";
            }
        }
    }
    return problems;
}

std::string InkCentre(const std::string& stream, double& x, double& y) {
    const decoder::StreamDecode decoded =
        decoder::DecodeStream(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), {0});
    if (!decoded.ok) return "the stream does not decode: " + decoded.error;
    if (decoded.pages.size() != 1) return std::to_string(decoded.pages.size()) + " pages";
    const auto black = decoded.pages[0].planes.find('K');
    if (black == decoded.pages[0].planes.end()) return "no K plane";
    double sumX = 0, sumY = 0, count = 0;
    for (const auto& [line, bytes] : black->second) {
        for (std::size_t byte = 0; byte < bytes.size(); ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (((bytes[byte] >> (7 - bit)) & 1) == 0) continue;
                sumX += static_cast<double>(byte * 8 + static_cast<std::size_t>(bit)) + 0.5;
                sumY += static_cast<double>(line) + 0.5;
                count += 1;
            }
        }
    }
    if (count == 0) return "no ink on the page";
    x = sumX / count;
    y = sumY / count;
    return "";
}

void WriteCornerMarkPage(const std::string& path, double widthPoints, double heightPoints) {
    char text[256];
    // PostScript measures y upwards from the bottom edge. On a page 432 points high the square
    // runs from 387 to 405, so its centre is at 396, which is 36 below the top.
    std::snprintf(text, sizeof text,
                  "%%!PS\n<< /PageSize [%.2f %.2f] >> setpagedevice\n0 setgray 27 %.2f 18 18 rectfill\nshowpage\n",
                  widthPoints, heightPoints, heightPoints - 45);
    WriteFile(path, text);
}

std::string RenderPng(const std::string& document, uint32_t dpi, const std::string& png) {
    const ProgramRun run = RunProgram({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                       "-r" + std::to_string(dpi), "-sOutputFile=" + png, document});
    return run.status == 0 ? "" : "Ghostscript: exit " + std::to_string(run.status) + ": " + run.errors;
}

std::string ReadPngPixels(const std::string& path, uint32_t& width, uint32_t& height, int& components,
                          std::vector<std::vector<unsigned char>>& rows) {
    printpath::PngSource png(path);
    printpath::PageFormat format;
    // The page has to be opened before any line is read, because its format gives the row size
    // used below.
    if (png.NextPage(format) != printpath::SourceStatus::kPage) return png.error();
    width = format.width;
    height = format.height;
    components = format.colours;
    rows.assign(height, std::vector<unsigned char>(format.bytesPerLine));
    for (auto& row : rows) {
        // After a failure here the sizes are already set and the rows not yet read are still zero.
        if (!png.ReadLine(row.data())) return png.error();
    }
    return "";
}

// `rows` needs at least `height` entries of `width` * `components` samples, as libjpeg reads them
// through bare pointers.
void WriteJpegRows(const std::string& path, int components, uint32_t width, uint32_t height,
                   const std::vector<std::vector<unsigned char>>& rows, uint16_t density) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = width;
    jpeg.image_height = height;
    jpeg.input_components = components;
    jpeg.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. They also reset the
    // density, so the density fields must come after this call.
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg.density_unit = 1;
    jpeg.X_density = jpeg.Y_density = density;
    jpeg_start_compress(&jpeg, TRUE);
    for (uint32_t y = 0; y < height; ++y) {
        JSAMPROW row[1] = {const_cast<JSAMPROW>(rows[y].data())};
        jpeg_write_scanlines(&jpeg, row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::fclose(file);
}

// Builds one row by repeating `pixel`, which must hold `components` samples, and writes it
// `height` times.
void WriteJpeg(const std::string& path, int components, const std::vector<unsigned char>& pixel, uint32_t width,
               uint32_t height, uint16_t density, uint8_t unit, bool noisy) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file);
    jpeg.image_width = width;
    jpeg.image_height = height;
    jpeg.input_components = components;
    jpeg.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 100, TRUE);
    jpeg.density_unit = unit;
    jpeg.X_density = jpeg.Y_density = density;
    jpeg_start_compress(&jpeg, TRUE);
    std::vector<unsigned char> row;
    for (uint32_t x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    // The fixed seed makes the noise, and so the picture, the same on each run.
    std::minstd_rand random(7);
    for (uint32_t y = 0; y < height; ++y) {
        // Noise goes into a copy of the plain row, so it does not build up from line to line.
        std::vector<unsigned char> samples = row;
        if (noisy) {
            // The noise is 0 to 63 and the sum wraps at 256: 230 + 63 becomes 37. Colours of 192
            // or less never wrap.
            for (unsigned char& sample : samples) sample = static_cast<unsigned char>(sample + random() % 64);
        }
        JSAMPROW rows[1] = {samples.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    std::fclose(file);
}

// Writes each image as a directory of its own, in tiles or in strips, with the tags set before any
// pixel data.
void WriteTiff(const std::string& path, const std::vector<TiffImage>& images, float dpi) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    for (const TiffImage& image : images) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, image.samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, image.bits);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, image.photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        if (image.alpha) {
            const uint16_t extra[1] = {EXTRASAMPLE_ASSOCALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        if (dpi > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, dpi);
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, dpi);
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        const std::size_t rowBytes = std::size_t{image.width} * image.samples * image.bits / 8;
        if (image.tiled) {
            // Tile sides must be multiples of 16 in TIFF, so this is the smallest tile and even
            // small images take several.
            TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
            TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
            // The size is worked out from the tags, so all of those above must be set by now.
            std::vector<unsigned char> tile(TIFFTileSize(tiff));
            for (uint32_t ty = 0; ty < image.height; ty += 16) {
                for (uint32_t tx = 0; tx < image.width; tx += 16) {
                    // Tiles at the right and bottom edges are written whole. Clearing the buffer
                    // keeps the previous tile's pixels out of the part beyond the image.
                    std::fill(tile.begin(), tile.end(), 0);
                    const std::size_t pixelBytes = std::size_t{image.samples} * image.bits / 8;
                    for (uint32_t y = ty; y < ty + 16 && y < image.height; ++y) {
                        // The row function is called again for each tile across the image, so it
                        // must return the same samples every time it is given the same y.
                        const std::vector<unsigned char> row = image.row(y);
                        for (uint32_t x = tx; x < tx + 16 && x < image.width; ++x) {
                            // With 3 samples of 8 bits, pixel (18, 17) falls in the tile at (16,
                            // 16) and goes to byte (1 * 16 + 2) * 3 = 54. Tiled images need pixels
                            // of whole bytes.
                            std::memcpy(tile.data() + ((y - ty) * 16 + (x - tx)) * pixelBytes, row.data() + x * pixelBytes,
                                        pixelBytes);
                        }
                    }
                    TIFFWriteTile(tiff, tile.data(), tx, ty, 0, 0);
                }
            }
        } else {
            // Eight rows to a strip, so a taller image is spread over several strips.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 8u);
            for (uint32_t y = 0; y < image.height; ++y) {
                std::vector<unsigned char> row = image.row(y);
                row.resize(rowBytes);
                TIFFWriteScanline(tiff, row.data(), y, 0);
            }
        }
        // Finishes this image and begins an empty directory, which is why every tag is set again
        // for each image.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

// Lines that were blank in every plane were not recorded and are not added here; pageLines still
// gives the full height. Each line must hold at least mode.inputPlanes planes.
PixelPage HandedToPixels(const ModeInfo& mode, const HandedPage& page) {
    PixelPage pixels;
    pixels.pageLines = static_cast<int32_t>(page.height);
    for (const HandedLine& line : page.lines) {
        PixelLine pixelLine;
        pixelLine.lineNumber = line.lineNumber;
        for (int i = 0; i < mode.inputPlanes; ++i) {
            const HandedPlane& dumped = line.planes[static_cast<std::size_t>(i)];
            PixelPlane plane;
            plane.present = dumped.present;
            if (dumped.present) {
                // Each plane is unpacked at its own depth to the full page width. An absent plane
                // keeps its levels empty.
                plane.levels = Unpack(dumped, mode.bitsPerPixel[static_cast<std::size_t>(i)], page.width);
                plane.leadingBlank = dumped.leadingBlank;
                plane.trailingBlank = dumped.trailingBlank;
            }
            pixelLine.planes.push_back(std::move(plane));
        }
        pixels.lines.push_back(std::move(pixelLine));
    }
    return pixels;
}

}  // namespace inkband::test
