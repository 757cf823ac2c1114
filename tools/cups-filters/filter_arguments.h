// What the two CUPS filters share: their command line (the filter's usual
// job-id user title copies options [file], with the program's own options
// before it) and the messages on standard error in the CUPS form.
#pragma once

#include <string>
#include <vector>

namespace inkband::filter {

struct FilterArguments {
    std::string job, user, title, options, file;
    int copies = 1;
    std::string index;  // a page index beside the stream
};

// Parses the command line with CLI11. Only arguments before the job id can
// be the program's options: a job title or options string that starts with
// '-' is taken as it stands. Returns -1 to go on, else the exit status
// (--help, --version, a usage error).
int ParseFilterArguments(const char* program, const char* description, int argc, char** argv,
                         FilterArguments& arguments);

// Writes "PREFIX: text" to standard error, one such line per line of text.
void Message(const char* prefix, const std::string& text);

}  // namespace inkband::filter
