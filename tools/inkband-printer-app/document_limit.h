// The largest document the application takes. No file the application
// writes may grow beyond it (the process's file size limit): a request whose
// document is larger fails while PAPPL spools it ("Unable to write print
// file"), and a job whose document reached the limit's last byte ends with
// a message before it prints. The limit holds for the files of file:
// devices too.
#pragma once

#include <pappl/pappl.h>

#include <cstdint>
#include <string>

namespace inkband::app {

inline constexpr uint64_t kDefaultDocumentLimitMiB = 1024;

// Sets the limit (bytes) for the process and its children.
void SetDocumentLimit(uint64_t bytes);
uint64_t DocumentLimit();

// "the document is larger than the limit of 1 MiB"; for messages.
std::string DocumentLimitText();

// Whether the job's spooled document lies within the limit; false with
// the job's message set.
bool DocumentWithinLimit(pappl_job_t* job);

}  // namespace inkband::app
