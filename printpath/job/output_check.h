// What a job's output would replace at its place, so that printing never
// destroys a file somebody wants: an empty file, a device or a pipe, and a
// file of this project's own kind (a printer stream for the stream, a page
// index for the index, a PNG for a picture of a page) may be replaced;
// anything else only when the user says so.
#pragma once

#include <string>

namespace inkband::printpath {

enum class Replaces {
    kNothing,    // no file, an empty one, a device or a pipe
    kOwnKind,    // a printer stream (a page index) of this project
    kOtherFile,  // a file of anything else
    kFolder,
};

Replaces WhatStreamReplaces(const std::string& path);
Replaces WhatIndexReplaces(const std::string& path);
Replaces WhatPictureReplaces(const std::string& path);

}  // namespace inkband::printpath
