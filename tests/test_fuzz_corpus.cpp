// The fuzz corpora replayed: every file of fuzz/corpus/<target> runs through
// its fuzz target as a test of its own, the seeds and the reproducers of
// past findings alike, so that a fixed finding stays fixed in every build
// (the release and sanitizer builds, and the Windows build under wine).
// A target's checks abort on a fault, and the test named last reports the
// file. The corpus of a target this build does not have (raster input
// outside the builds with the print path) is skipped, saying so; when that
// leaves nothing to run the exit status is 77, which CTest reports as a
// skipped test.
//
//   test_fuzz_corpus CORPUS_FOLDER TARGET...        every file of each target
//   test_fuzz_corpus CORPUS_FOLDER TARGET/FILE...   single files
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using inkband::fuzz::FuzzTarget;

constexpr int kSkipped = 77;  // the tests' SKIP_RETURN_CODE

class CorpusFile : public testing::Test {
public:
    CorpusFile(FuzzTarget target, fs::path path) : target_(target), path_(std::move(path)) {}

    void TestBody() override {
        std::ifstream file(path_, std::ios::binary);
        ASSERT_TRUE(file) << "cannot read " << path_.string();
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        target_.run(bytes.data(), bytes.size());
    }

private:
    FuzzTarget target_;
    fs::path path_;
};

class EmptyCorpus : public testing::Test {
public:
    explicit EmptyCorpus(std::string folder) : folder_(std::move(folder)) {}
    void TestBody() override { FAIL() << "no corpus files in " << folder_; }

private:
    std::string folder_;
};

const FuzzTarget* FindTarget(const char* name) {
    for (const FuzzTarget& target : inkband::fuzz::FuzzTargets()) {
        if (std::strcmp(target.name, name) == 0) return &target;
    }
    return nullptr;
}

// One test per file of folder/target (or the one file named), in name order.
void RegisterCorpus(const fs::path& folder, const FuzzTarget& target, const std::string& file) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!file.empty()) {
        files.push_back(folder / target.name / file);
    } else {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder / target.name, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        const std::string where = (folder / target.name).string();
        testing::RegisterTest(target.name, "empty", nullptr, nullptr, __FILE__, __LINE__,
                              [where]() -> testing::Test* { return new EmptyCorpus(where); });
    }
    for (const fs::path& path : files) {
        testing::RegisterTest(target.name, path.filename().string().c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [target, path]() -> testing::Test* { return new CorpusFile(target, path); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER TARGET...\n", argv[0]);
        return 2;
    }
    int registered = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::size_t slash = argument.find('/');
        const std::string name = argument.substr(0, slash);
        const FuzzTarget* target = FindTarget(name.c_str());
        if (target == nullptr) {
            std::fprintf(stderr, "no fuzz target named %s\n", name.c_str());
            return 2;
        }
        if (target->run == nullptr) {
            std::printf("skipped: this build has no fuzz target %s, so its corpus is not replayed\n", name.c_str());
            continue;
        }
        RegisterCorpus(argv[1], *target, slash == std::string::npos ? "" : argument.substr(slash + 1));
        ++registered;
    }
    if (registered == 0) return kSkipped;
    return RUN_ALL_TESTS();
}
