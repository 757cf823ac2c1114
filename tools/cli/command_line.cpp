/*
 * Checks whole numbers given as text and turns the outcome of a CLI11 parse into an exit status.
 * While Parse runs the app, a number option added through AddWholeNumber has its text checked by
 * ParseWholeNumber, and WholeNumberError words the refusal. The refusal reaches Parse as a CLI11
 * exception, whose text goes through Plainly before it is printed.
 */
#include "cli/command_line.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>

namespace inkband::cli {

bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    const char* digits = begin != end && *begin == '-' ? begin + 1 : begin;
    // Refuses "" and a lone "-", which hold no digit.
    if (digits == end) return false;
    for (const char* c = digits; c != end; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    int64_t parsed = 0;
    // A number too large for int64_t sets result.ec and is refused, not wrapped. The caller's
    // value is written only after the range check, so it keeps its old content on failure.
    const std::from_chars_result result = std::from_chars(begin, end, parsed, 10);
    if (result.ec != std::errc() || result.ptr != end) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

std::string WholeNumberError(const std::string& text, int64_t low, int64_t high) {
    return "'" + text + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high);
}

namespace {

// The parser's words for an option given more than once, in ours:
// "--entry: At Most 1 required but received 2" becomes "--entry is given 2
// times: give it once".
std::string Plainly(const std::string& message) {
    const std::string tooMany = ": At Most 1 required but received ";
    const std::size_t at = message.find(tooMany);
    if (at == std::string::npos) return message;
    return message.substr(0, at) + " is given " + message.substr(at + tooMany.size()) + " times: give it once";
}

}  // namespace

int Parse(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return 0;
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return 0;
    } catch (const CLI::ParseError& error) {
        // The help and version exceptions derive from ParseError too, so this handler must stay
        // last: placed first, it would end --help with status 2.
        std::cerr << app.get_name() << ": " << Plainly(error.what()) << "\n"
                  << "Run " << app.get_name() << " --help for the options.\n";
        return kUsageError;
    }
    return -1;
}

// Call it right after the failed file operation, before another library call can change errno.
std::string FileError(const std::string& verb, const std::string& path) {
    return "cannot " + verb + " " + path + ": " + std::strerror(errno);
}

}  // namespace inkband::cli
