/*
 * Puts the outcome of a job into both its message and the log, as an error or as a count of pages
 * and bytes.
 */
#include "inkband-printer-app/job_messages.h"

namespace inkband::app {

void TellFailure(pappl_job_t* job, const std::string& why, pappl_jreason_t reason) {
    // One line: the reason of several lines joined.
    std::string line;
    // Each line-end character becomes one space, so a CR LF pair leaves two.
    for (const char c : why) line += c == '\n' || c == '\r' ? ' ' : c;
    // The text goes through %s so that a percent sign in it is not read as a format.
    papplJobSetMessage(job, "%s", line.c_str());
    papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", line.c_str());
    if (reason != PAPPL_JREASON_NONE) papplJobSetReasons(job, reason, PAPPL_JREASON_NONE);
}

void TellDone(pappl_job_t* job, const printpath::PrintResult& result) {
    const std::string text = "Printed " + std::to_string(result.pages) + (result.pages == 1 ? " page, " : " pages, ") +
                             std::to_string(result.stream.bytes) + " bytes";
    papplJobSetMessage(job, "%s", text.c_str());
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "%s", text.c_str());
}

}  // namespace inkband::app
