// The loader jobs run through the shared library as the Linux build links it.
//   inkband_linked_jobs FOLDER
// Writes each job's stream and call list into FOLDER; exits 1 when a job
// fails.
#include <cstdio>

#include "windows/loader_jobs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    inkband::loader::EntryPoints entryPoints{};
    entryPoints.open = &OutputOpen;
    entryPoints.initTwo = &OutputInitTwo;
    entryPoints.initPart = &OutputInitPart;
    entryPoints.produceThree = &OutputProduceThree;
    entryPoints.completeThree = &OutputCompleteThree;
    entryPoints.flushThree = &OutputFlushThree;
    entryPoints.formFeedThree = &OutputFormFeedThree;
    entryPoints.close = &OutputClose;
    entryPoints.olderNames[0] = &OutputComplete;
    entryPoints.olderNames[1] = &OutputFlush;
    entryPoints.olderNames[2] = &OutputFormFeed;
    entryPoints.olderNames[3] = &OutputInit;
    entryPoints.olderNames[4] = &OutputProduce;
    entryPoints.olderNames[5] = &OutputProduceTwo;
    return inkband::loader::RunAllJobs(entryPoints, argv[1]) == 0 ? 0 : 1;
}
