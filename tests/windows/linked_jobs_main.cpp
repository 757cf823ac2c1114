// The loader jobs run through the shared library as the Linux build links it.
//   inkband_linked_jobs FOLDER
// Writes each job's stream and call list into FOLDER; exits 1 when a job
// fails.
#include <cstdio>

#include "kit/entry_points.h"
#include "windows/loader_jobs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return inkband::loader::RunAllJobs(inkband::kit::LinkedEntryPoints(), argv[1]) == 0 ? 0 : 1;
}
