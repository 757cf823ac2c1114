// Command lines parsed with CLI11, the same way in every tool: --help and
// --version on standard output with exit status 0; an error that names the
// option and its value on standard error with exit status 2; whole numbers
// read strictly (decimal digits only, no trailing junk, within the option's
// range, never wrapped to a narrower type).
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>

namespace inkband::cli {

inline constexpr int kUsageError = 2;

// Reads `text` as a decimal whole number (an optional '-' and digits, no
// spaces or junk) within [low, high].
bool ParseWholeNumber(const std::string& text, int64_t low, int64_t high, int64_t& value);

// The reason a whole number option's value is refused:
// "'12x' is not a whole number from 36 to 4800".
std::string WholeNumberError(const std::string& text, int64_t low, int64_t high);

// An option holding a whole number in [low, high]; a value outside it fails
// the parse with an error that names the option and the value.
template <typename T>
CLI::Option* AddWholeNumber(CLI::App& app, const std::string& names, T& target, int64_t low, int64_t high,
                            const std::string& help) {
    CLI::Option* option = app.add_option_function<std::string>(
        names,
        [&target](const std::string& text) {
            int64_t value = 0;
            if (ParseWholeNumber(text, INT64_MIN, INT64_MAX, value)) target = static_cast<T>(value);
        },
        help);
    // The check runs before the value is taken and names the option.
    option->check(CLI::Validator(
        [low, high](std::string& text) {
            int64_t value = 0;
            return ParseWholeNumber(text, low, high, value) ? std::string() : WholeNumberError(text, low, high);
        },
        "", "whole number"));
    option->type_name("N");
    return option;
}

// Parses the command line. Returns -1 when the program is to go on, or the
// exit status to end with: 0 after --help or --version (printed on standard
// output), 2 after an error (printed on standard error as
// "program: error").
int Parse(CLI::App& app, int argc, const char* const* argv);

// "cannot read photo.png: No such file or directory", from errno.
std::string FileError(const std::string& verb, const std::string& path);

}  // namespace inkband::cli
