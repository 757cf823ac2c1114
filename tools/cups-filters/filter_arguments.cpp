/*
 * Separates a filter's own options from the job's fields and writes prefixed messages for CUPS.
 * ParseFilterArguments rebuilds the argument list with a "--" between the two groups, then
 * declares both to CLI11 and lets cli::Parse fill the caller's structure. Message shares no state
 * with it.
 */
#include "cups-filters/filter_arguments.h"

#include <cstdio>
#include <cstring>

#include "cli/command_line.h"

namespace inkband::filter {

namespace {

// The program's options: those taking a value.
bool TakesValue(const char* argument) { return std::strcmp(argument, "--index") == 0; }

}  // namespace

int ParseFilterArguments(const char* program, const char* description, int argc, char** argv,
                         FilterArguments& arguments) {
    // Everything from the first argument that is not an option on is a
    // positional argument, whatever it looks like.
    std::vector<const char*> parsed = {argv[0]};
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && std::strcmp(argv[i], "--") != 0; ++i) {
        parsed.push_back(argv[i]);
        // The value is copied together with --index, even when it starts with '-'. Otherwise the
        // file name would end this loop and be taken for the job id.
        if (TakesValue(argv[i]) && i + 1 < argc) parsed.push_back(argv[++i]);
    }
    // The caller's own "--" is dropped because one is added below in any case: --index p.json 7
    // ann -x 1 "" becomes --index p.json -- 7 ann -x 1 "".
    if (i < argc && std::strcmp(argv[i], "--") == 0) ++i;
    parsed.push_back("--");
    for (; i < argc; ++i) parsed.push_back(argv[i]);

    CLI::App app(description, program);
    app.set_version_flag("--version", std::string(program) + " " + INKBAND_VERSION);
    app.add_option("job-id", arguments.job, "The job's number")->required();
    app.add_option("user", arguments.user, "The user who printed it")->required();
    app.add_option("title", arguments.title, "The job's title")->required();
    cli::AddWholeNumber(app, "copies", arguments.copies, 1, 9999, "Copies of the document")->required();
    app.add_option("options", arguments.options, "CUPS options, name=value separated by spaces")->required();
    app.add_option("file", arguments.file, "The input; standard input without it");
    app.add_option("--index", arguments.index, "Also write a page index (JSON) to FILE")->type_name("FILE");
    app.footer("Environment: PPD names the print queue's PPD, whose defaults apply under the options.");
    return cli::Parse(app, static_cast<int>(parsed.size()), parsed.data());
}

void Message(const char* prefix, const std::string& text) {
    std::size_t start = 0;
    // With <= an empty text still gives one line holding just the prefix. "a\nb" under ERROR gives
    // "ERROR: a" and "ERROR: b", since CUPS reads the prefix line by line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::fprintf(stderr, "%s: %s\n", prefix, line.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::fflush(stderr);
}

}  // namespace inkband::filter
