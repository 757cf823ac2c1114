/*
 * Checks that a folder can take a job's page pictures, keeps the job's stream in a temporary file,
 * and has the inspector turn that file into pictures. PlaceProblem looks without making anything.
 * A PreviewSink is used in order: Open, Write for each piece, then Paint, with the descriptor and
 * the temporary path as shared state. Paint gives both up once the file is open for reading; the
 * destructor discards whatever is still held.
 */
#include "inkband-print/preview.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "inspection/inspection.h"
#include "inspection/page_pictures.h"
#include "printpath/job/output_check.h"
#include "system/file_identity.h"
#include "system/whole_io.h"

namespace inkband::preview {

namespace {

// Whether `name` is a page picture's: page-, four digits or more, .png.
bool IsPagePictureName(const std::string& name) {
    const std::string stem = "page-", suffix = ".png";
    // The shortest name that passes has 5 + 4 + 4 = 13 characters: page-0001.png passes,
    // page-001.png with 12 does not. Testing the length first keeps the suffix position from
    // wrapping below zero.
    if (name.size() < stem.size() + 4 + suffix.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    for (std::size_t i = stem.size(); i < name.size() - suffix.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Removes a folder and what it holds when it goes out of scope.
struct FolderGuard {
    std::string path;
    ~FolderGuard() {
        if (path.empty()) return;
        std::error_code code;
        std::filesystem::remove_all(path, code);
    }
};

}  // namespace

std::string PlaceProblem(const std::string& folder, const std::vector<std::string>& inputs, bool force) {
    const std::string option = "--preview " + folder;
    if (folder.empty()) return "--preview: '' names no folder";
    const system::FileIdentity identity = system::IdentityOf(folder);
    if (identity.exists && !identity.folder) return option + " is a file, not a folder: give a folder (made when missing)";
    if (!identity.exists) {
        // The nearest place that exists must be a folder one can write in.
        std::filesystem::path place = std::filesystem::absolute(folder).lexically_normal();
        // Climbs one level at a time: for /data/a/b with just /data present it stops at /data. The
        // root is its own parent, which ends the loop if nothing on the way exists.
        while (!system::IdentityOf(place.string()).exists && place.has_parent_path() && place != place.parent_path()) {
            place = place.parent_path();
        }
        const system::FileIdentity existing = system::IdentityOf(place.string());
        if (!existing.folder) return option + " cannot be made: " + place.string() + " is a file, not a folder";
        if (access(place.c_str(), W_OK | X_OK) != 0) {
            return option + " cannot be made in " + place.string() + ": " + std::strerror(errno);
        }
        return "";
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) return option + ": " + std::strerror(errno);
    std::error_code code;
    std::filesystem::directory_iterator entries(folder, code);
    // Listing needs read permission, which the access call above did not ask for, so a folder can
    // pass there and be refused here.
    if (code) return option + ": " + code.message();
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!IsPagePictureName(name)) continue;
        const std::string path = Joined(folder, name);
        const system::FileIdentity picture = system::IdentityOf(path);
        for (const std::string& input : inputs) {
            // Compares file identities instead of path text, and comes before force is looked at,
            // so --force does not lift this refusal.
            if (system::SameFile(picture, system::IdentityOf(input))) {
                return option + ": its " + name + " is the input " + input + ": printing would overwrite it";
            }
        }
        const printpath::Replaces replaces = printpath::WhatPictureReplaces(path);
        if (replaces == printpath::Replaces::kFolder) {
            return option + ": its " + name + " is a folder, which no picture replaces";
        }
        if (!force && replaces == printpath::Replaces::kOtherFile) {
            return option + ": its " + name + " exists and is not a PNG picture: give another folder, or --force to "
                                               "replace it";
        }
    }
    return "";
}

PreviewSink::PreviewSink(std::string folder, bool force) : folder_(std::move(folder)), force_(force) {}

PreviewSink::~PreviewSink() { Discard(); }

bool PreviewSink::Open() {
    fd_ = system::MakeTemporaryFile("inkband-preview", temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        return Fail(std::string("cannot make a temporary file for the stream: ") + std::strerror(error));
    }
    return true;
}

bool PreviewSink::Write(const unsigned char* data, std::size_t length) {
    if (fd_ < 0) return Fail("cannot write the stream's temporary file: it is not open");
    if (system::WriteAll(fd_, data, length)) return true;
    return Fail("cannot write the stream's temporary file " + temporary_ + ": " + std::strerror(errno));
}

void PreviewSink::Discard() {
    // Each half resets what it released, so a second call, such as the destructor's after Paint,
    // does nothing.
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}

bool PreviewSink::Paint(const kit::PageIndex& index, const volatile std::sig_atomic_t* stop, void (*released)()) {
    if (fd_ < 0) return Fail("cannot read the stream's temporary file: it is not open");
    const int fd = fd_;
    // Forgotten before the close, so that Discard on the failure path does not close the same
    // number again.
    fd_ = -1;
    if (close(fd) != 0) {
        const int error = errno;
        Discard();
        return Fail("cannot write the stream's temporary file: " + std::string(std::strerror(error)));
    }
    std::string error;
    // Opened by name, so this has to come before Discard unlinks that name.
    const std::unique_ptr<inspect::ByteSource> source = inspect::OpenStreamFile(temporary_, error);
    // From here on the stream lives as long as its descriptor; a signal has
    // nothing to remove and only stops the painting.
    Discard();
    // Called without a null test, so the caller must pass a function. A failed open is reported
    // after this call.
    released();
    if (source == nullptr) return Fail(error);

    // The folders made for DIR, removed again (when empty) unless the
    // pictures are written.
    std::vector<std::filesystem::path> made;
    for (std::filesystem::path place = std::filesystem::absolute(folder_).lexically_normal();
         !system::IdentityOf(place.string()).exists && place.has_parent_path() && place != place.parent_path();
         place = place.parent_path()) {
        // Deepest first: for out/a/b with out present, the list is b, then a. MadeGuard removes in
        // this order, so a child is gone before its parent is tried.
        made.push_back(place);
    }
    struct MadeGuard {
        std::vector<std::filesystem::path>& folders;
        bool keep = false;
        ~MadeGuard() {
            std::error_code ignored;
            for (const auto& folder : folders) {
                if (!keep) std::filesystem::remove(folder, ignored);  // only when empty
            }
        }
    } madeGuard{made};
    std::error_code code;
    std::filesystem::create_directories(folder_, code);
    if (code) return Fail("cannot make the folder " + folder_ + ": " + code.message());
    // The temporary folder is inside the destination so that the renames stay on one file system;
    // rename cannot move a file across two. mkdtemp writes the final name over the X's, in pattern
    // itself.
    std::string pattern = Joined(folder_, ".inkband-preview.XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) {
        return Fail("cannot make a temporary folder in " + folder_ + ": " + std::strerror(errno));
    }
    // Declared after madeGuard and therefore destroyed before it: the temporary folder has to go
    // first, or the folders made above would not be empty and would stay.
    const FolderGuard guard{pattern};

    inspect::InspectOptions options;
    options.name = "the stream";
    options.index = &index;
    options.formFeed = index.formFeed;
    options.pictures = inspect::PictureOptions{pattern};
    options.stop = stop;
    std::ostringstream words;  // the inspector's description of the job, not wanted here
    const inspect::InspectResult result = inspect::Inspect(*source, options, words);
    // Asked before the verdict, so an interrupted painting is reported as a stop and not as an
    // incomplete stream.
    if (stop != nullptr && *stop != 0) return Fail("stopped by a signal");
    if (result.verdict != inspect::Verdict::kComplete) return Fail("cannot paint the pictures: " + result.message);

    // Every picture whole: each target checked once more, then all renamed.
    std::vector<std::string> names;
    for (std::size_t page = 1; page <= index.pages.size(); ++page) {
        const std::string name = inspect::PagePictureName(page);
        if (!system::IdentityOf(Joined(pattern, name)).exists) continue;  // a page of no pixels
        const std::string target = Joined(folder_, name);
        const printpath::Replaces replaces = printpath::WhatPictureReplaces(target);
        // PlaceProblem looked before the job ran, and files may have appeared since. The whole
        // list is checked before the first rename, so a refusal here leaves the old pictures
        // untouched.
        if (replaces == printpath::Replaces::kFolder || (!force_ && replaces == printpath::Replaces::kOtherFile)) {
            return Fail("--preview " + folder_ + ": its " + name + " is not a PNG picture (it appeared while the job " +
                        "ran); no picture was written");
        }
        names.push_back(name);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (std::rename(Joined(pattern, names[i]).c_str(), Joined(folder_, names[i]).c_str()) == 0) continue;
        const std::string reason = std::strerror(errno);
        pictures_ = i;
        // With i = 3 and five pictures painted, this reads: page-0001.png to page-0003.png are
        // written, page-0004.png and after are not.
        std::string done = i == 0 ? "no picture was written"
                                  : (i == 1 ? names[0] : names[0] + " to " + names[i - 1]) + " are written, " +
                                        names[i] + " and after are not";
        return Fail("cannot write " + Joined(folder_, names[i]) + ": " + reason + "; " + done);
    }
    pictures_ = names.size();
    madeGuard.keep = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, code)) {
        const std::string name = entry.path().filename().string();
        if (!IsPagePictureName(name)) continue;
        // Skips the 5 characters of page-, and strtol stops at the dot: page-0012.png gives 12,
        // which is listed after a job of 10 pages. page-0000.png gives 0, below the first page,
        // and is listed too.
        const long number = std::strtol(name.c_str() + 5, nullptr, 10);
        if (number < 1 || static_cast<std::size_t>(number) > index.pages.size()) others_.push_back(name);
    }
    std::sort(others_.begin(), others_.end());
    return true;
}

}  // namespace inkband::preview
