#include "printpath/job/output_check.h"

#include "decoder/command_bytes.h"
#include "kit/page_index.h"
#include "system/file_identity.h"

namespace inkband::printpath {

namespace {

// What the place holds before its bytes are looked at; kOwnKind: a regular
// file with bytes, whose kind is still to be told.
Replaces Place(const system::FileIdentity& identity) {
    if (identity.folder) return Replaces::kFolder;
    if (!identity.exists || !identity.regular || identity.size == 0) return Replaces::kNothing;
    return Replaces::kOwnKind;
}

}  // namespace

Replaces WhatStreamReplaces(const std::string& path) {
    const Replaces place = Place(system::IdentityOf(path));
    if (place != Replaces::kOwnKind) return place;
    unsigned char start[decoder::kJobHeaderBytes];
    const long got = system::ReadFileStart(path, start, sizeof start);
    return got > 0 && decoder::BeginsWithJobHeader(start, static_cast<std::size_t>(got)) ? Replaces::kOwnKind
                                                                                         : Replaces::kOtherFile;
}

Replaces WhatIndexReplaces(const std::string& path) {
    const system::FileIdentity identity = system::IdentityOf(path);
    const Replaces place = Place(identity);
    if (place != Replaces::kOwnKind) return place;
    // An index is small; a large file is no index of ours.
    if (identity.size > (off_t{1} << 26)) return Replaces::kOtherFile;
    kit::PageIndex index;
    std::string error;
    return kit::ReadPageIndex(path, index, error) ? Replaces::kOwnKind : Replaces::kOtherFile;
}

}  // namespace inkband::printpath
