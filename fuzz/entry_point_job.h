// Running a fuzzed job (job_input.h) through the module's entry points with
// every check of the entry-point targets, and keeping what each job sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace inkband::fuzz {

// One job from OutputOpen to OutputClose: the bytes of every chunk it handed
// out, in order, and the stream offset at which each page was set up.
struct SentJob {
    std::vector<unsigned char> stream;
    std::vector<std::size_t> pageStarts;
};

// Runs the jobs of `data`; `allocationFailures` reads the failure header and
// obeys the failure ops. Aborts on a broken check; returns the jobs.
std::vector<SentJob> RunJobInput(const uint8_t* data, std::size_t size, bool allocationFailures);

}  // namespace inkband::fuzz
