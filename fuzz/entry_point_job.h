// Running a fuzzed job (job_input.h) through the module's entry points with
// every check of the entry-point targets, and keeping what each job sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/job_runner.h"

namespace inkband::fuzz {

// Runs the jobs of `data`; `allocationFailures` reads the failure header and
// obeys the failure ops. Aborts on a broken check; returns each job from
// OutputOpen to OutputClose: the bytes of every chunk it handed out, in
// order, and the stream offset at which each page was set up.
std::vector<test::JobOutcome> RunJobInput(const uint8_t* data, std::size_t size, bool allocationFailures);

}  // namespace inkband::fuzz
