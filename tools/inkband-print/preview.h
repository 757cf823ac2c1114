// inkband-print --preview DIR: the pictures of what the stream would print
// instead of the stream. The job runs as it would into a stream file, but
// the stream goes to a temporary file (removed however the program ends);
// when the job is complete, the inspector reads it back with the job's page
// index and paints each page as it paints them (inspection/page_pictures.h:
// the planes in their inks on white paper), page-0001.png, page-0002.png,
// ..., into a hidden temporary folder inside DIR, and only when every
// picture is whole are they renamed into DIR. A failed or stopped job
// leaves DIR as it was (made only when the job is complete).
//
// DIR is checked before the job starts, as the other outputs are
// (printpath/job/output_check.h): it must be a folder or a place where one
// can be made, and no page picture in it (page-NNNN.png) may be anything
// but a PNG, unless --force; no input may be one of them.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "kit/page_index.h"
#include "printpath/job/stream_sink.h"

namespace inkband::preview {

// Why DIR cannot take the pictures, as the refusal names it, or empty.
std::string PlaceProblem(const std::string& folder, const std::vector<std::string>& inputs, bool force);

// The stream held in a temporary file until the pictures are painted.
class PreviewSink : public printpath::StreamSink {
public:
    PreviewSink(std::string folder, bool force);
    ~PreviewSink() override;
    PreviewSink(const PreviewSink&) = delete;
    PreviewSink& operator=(const PreviewSink&) = delete;

    // Makes the temporary stream file; false with error().
    bool Open();
    bool Write(const unsigned char* data, std::size_t length) override;
    // Removes the temporary file.
    void Discard();
    // Its path while it exists, for a signal handler to unlink ("" when
    // none): a NUL-terminated buffer that stays put.
    const char* temporaryPath() const { return temporary_.c_str(); }

    // After a complete job: the pictures of its pages, painted from the
    // stream and `index` and renamed into the folder. A stop (`stop` turns
    // non-zero) ends the painting, leaving the folder as it was. False with
    // error(). Before it reads the stream back, the temporary file is
    // unlinked and `released` called (to take it back from the signal
    // handler).
    bool Paint(const kit::PageIndex& index, const volatile std::sig_atomic_t* stop, void (*released)());
    // The pictures written.
    std::size_t pictures() const { return pictures_; }
    // The page pictures in the folder that are not of this job (from an
    // earlier, longer one), left as they are.
    const std::vector<std::string>& others() const { return others_; }

private:
    std::string folder_;
    bool force_;
    int fd_ = -1;
    std::string temporary_;
    std::size_t pictures_ = 0;
    std::vector<std::string> others_;
};

}  // namespace inkband::preview
