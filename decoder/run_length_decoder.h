// Decoding the printer's run-length groups and line records back to bytes.
//
//   control c 0x00..0x7F   literal: the next c + 1 bytes as they are
//   control c 0x81..0xFF   repeat: the next byte, 257 - c times (128..2)
//   0x80                   no group; ends a line record
//
// Every function reads data[offset, length), appends what it decodes to
// `out`, and reports how many bytes it consumed or where the input is
// malformed. Nothing is read outside [0, length).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace inkband::decoder {

inline constexpr unsigned char kRecordEnd = 0x80;

struct DecodeResult {
    bool ok = true;
    std::size_t consumed = 0;     // bytes consumed from the offset given
    std::size_t errorOffset = 0;  // offset in the input of the fault (when !ok)
    std::string error;            // what is wrong (when !ok)
};

// One group at data[offset].
DecodeResult DecodeGroup(const unsigned char* data, std::size_t length, std::size_t offset,
                         std::vector<unsigned char>& out);

// Groups from data[offset] to data[length - 1]; 0x80 in a control position
// is an error.
DecodeResult DecodeGroups(const unsigned char* data, std::size_t length, std::size_t offset,
                          std::vector<unsigned char>& out);

// One line record from data[offset]: groups up to and including the 0x80
// that ends it. A blank record (80 alone) decodes to no bytes.
DecodeResult DecodeLineRecord(const unsigned char* data, std::size_t length, std::size_t offset,
                              std::vector<unsigned char>& out);

}  // namespace inkband::decoder
