// What a job tells people: its message (job-printer-state-message), its
// reasons, and the log, for a job that failed and for one that printed.
#pragma once

#include <pappl/pappl.h>

#include <string>

#include "printpath/job/print_job.h"

namespace inkband::app {

// The failure as the job's message (one line, PAPPL's length) and in the
// log, with `reason` added to the job's reasons (NONE: none).
void TellFailure(pappl_job_t* job, const std::string& why, pappl_jreason_t reason);

// "Printed 2 pages, 12345 bytes".
void TellDone(pappl_job_t* job, const printpath::PrintResult& result);

}  // namespace inkband::app
