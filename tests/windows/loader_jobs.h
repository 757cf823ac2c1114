// The loader jobs: short print jobs, one or more for every plane layout, run
// through a table of entry points. The Windows loader runs them through the
// entry points it resolved from inkband.dll; the Linux build runs them
// through the shared library it links. Both write the same files, which the
// Windows suite compares byte for byte.
//
// Each job writes two files into the output folder:
//   <name>.stream  the bytes of every chunk of every producing call, in order:
//                  what a driver core sends to the printer;
//   <name>.calls   one line per producing call: the call, its status, its
//                  chunk count and each chunk's length.
// The job's input is made by a generator with a fixed seed, so both builds
// hand the module the same lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inkband/output.h"
#include "kit/entry_points.h"
#include "support/job_runner.h"

namespace inkband::loader {

struct Job {
    const char* name;     // file name stem
    char entry;           // mode entry 'A'..'N' the settings select
    int16_t lineWidth;    // pixels per line
    int16_t formFeed;     // 1: a form-feed job
    int pages;
    int32_t pageLines;    // lines per page (the form-feed page length too)
    uint32_t seed;        // of the line generator
};

// The jobs, in the order they run.
const std::vector<Job>& Jobs();

// Runs one job from OutputOpen to OutputClose: its stream, its list of
// calls, and its failure (empty when every call returned what it should).
test::JobOutcome RunLoaderJob(const kit::EntryPoints& entryPoints, const Job& job);

// Checks that each older name refuses with -128; returns a failure text or "".
std::string CheckOlderNames(const kit::EntryPoints& entryPoints);

// Runs every job, writes its two files into `folder` (made when missing),
// reports each job on standard output and lists the jobs in folder/jobs.txt.
// Returns the number of failed jobs; a file that cannot be written counts as
// a failure.
int RunAllJobs(const kit::EntryPoints& entryPoints, const std::string& folder);

}  // namespace inkband::loader
