#include "printpath/job/output_check.h"

#include <cstring>

#include "decoder/command_bytes.h"
#include "kit/page_index.h"
#include "system/file_identity.h"

namespace inkband::printpath {

namespace {

// What the place holds: nothing to lose, a folder, or a file with bytes,
// which `ownKind` tells of this project's kind or not.
template <typename OwnKind>
Replaces WhatReplaces(const std::string& path, OwnKind ownKind) {
    const system::FileIdentity identity = system::IdentityOf(path);
    if (identity.folder) return Replaces::kFolder;
    if (!identity.exists || !identity.regular || identity.size == 0) return Replaces::kNothing;
    return ownKind(identity) ? Replaces::kOwnKind : Replaces::kOtherFile;
}

}  // namespace

Replaces WhatStreamReplaces(const std::string& path) {
    return WhatReplaces(path, [&path](const system::FileIdentity&) {
        unsigned char start[decoder::kJobHeaderBytes];
        const long got = system::ReadFileStart(path, start, sizeof start);
        return got > 0 && decoder::BeginsWithJobHeader(start, static_cast<std::size_t>(got));
    });
}

Replaces WhatIndexReplaces(const std::string& path) {
    return WhatReplaces(path, [&path](const system::FileIdentity& identity) {
        // An index is small; a large file is no index of ours.
        if (identity.size > (off_t{1} << 26)) return false;
        kit::PageIndex index;
        std::string error;
        return kit::ReadPageIndex(path, index, error);
    });
}

Replaces WhatPictureReplaces(const std::string& path) {
    return WhatReplaces(path, [&path](const system::FileIdentity&) {
        static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
        unsigned char start[sizeof kSignature];
        return system::ReadFileStart(path, start, sizeof start) == static_cast<long>(sizeof start) &&
               std::memcmp(start, kSignature, sizeof start) == 0;
    });
}

}  // namespace inkband::printpath
