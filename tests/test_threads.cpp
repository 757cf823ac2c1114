// Contexts on many threads: one context per thread, on as many threads as
// the machine has cores and at least two, each running whole jobs (the
// loader jobs: every plane layout, two-page and form-feed jobs), with every
// thread on a different job at any time. Each job's stream and call list
// must equal those of the same job run alone. The module keeps no writable
// state outside its contexts; under ThreadSanitizer (the tsan preset) this
// test also shows that no two contexts touch the same memory unguarded.
//
// It drives the shipped library, as a driver core would: the test build's
// allocation hook counts in plain globals and is meant for one thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kit/entry_points.h"
#include "windows/loader_jobs.h"

namespace inkband::test {
namespace {

constexpr int kRounds = 3;

TEST(Threads, EveryContextOnItsOwnThreadSendsWhatItSendsAlone) {
    const std::vector<loader::Job>& jobs = loader::Jobs();
    const kit::EntryPoints entry = kit::LinkedEntryPoints();
    std::vector<JobOutcome> alone;
    for (const loader::Job& job : jobs) {
        alone.push_back(loader::RunLoaderJob(entry, job));
        ASSERT_EQ(alone.back().failure, "") << job.name;
    }

    const unsigned threadCount = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::vector<std::string>> differences(threadCount);
    std::vector<int> jobsRun(threadCount, 0);
    std::atomic<unsigned> waiting{threadCount};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so that the jobs overlap from the first call.
            waiting.fetch_sub(1);
            while (waiting.load() != 0) std::this_thread::yield();
            for (int round = 0; round < kRounds; ++round) {
                for (std::size_t k = 0; k < jobs.size(); ++k) {
                    const std::size_t j = (t + k) % jobs.size();
                    const JobOutcome output = loader::RunLoaderJob(entry, jobs[j]);
                    ++jobsRun[t];
                    if (!output.failure.empty()) {
                        differences[t].push_back(std::string(jobs[j].name) + " failed: " + output.failure);
                    } else if (output.stream != alone[j].stream || output.calls != alone[j].calls) {
                        differences[t].push_back(std::string(jobs[j].name) + " sent other bytes than alone");
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();

    for (unsigned t = 0; t < threadCount; ++t) {
        SCOPED_TRACE(testing::Message() << "thread " << t << " of " << threadCount);
        EXPECT_EQ(jobsRun[t], kRounds * static_cast<int>(jobs.size()));
        for (const std::string& difference : differences[t]) ADD_FAILURE() << difference;
    }
}

}  // namespace
}  // namespace inkband::test
