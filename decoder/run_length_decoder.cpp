/*
 * Expands run-length coded bytes, appending the result to the caller's vector. DecodeGroup handles
 * a single literal or repeat; DecodeGroups calls it until the input ends, and DecodeLineRecord
 * until an 0x80 end byte. Error offsets count from the start of `data`, but `consumed` counts from
 * `offset`, so callers advance by adding it.
 */
#include "decoder/run_length_decoder.h"

#include <utility>

namespace inkband::decoder {

namespace {

DecodeResult Failure(std::size_t offset, std::size_t consumed, std::string error) {
    DecodeResult result;
    result.ok = false;
    result.consumed = consumed;
    result.errorOffset = offset;
    result.error = std::move(error);
    return result;
}

std::string Hex(unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "0x";
    text += kDigits[(value >> 4) & 0x0F];
    text += kDigits[value & 0x0F];
    return text;
}

}  // namespace

// A failed group consumes 0 bytes and leaves `out` untouched, because each length check comes
// before its insert.
DecodeResult DecodeGroup(const unsigned char* data, std::size_t length, std::size_t offset,
                         std::vector<unsigned char>& out) {
    if (offset >= length) return Failure(offset, 0, "no group: input ends at offset " + std::to_string(offset));
    const unsigned control = data[offset];
    if (control == kRecordEnd) {
        return Failure(offset, 0, "control byte 0x80 at offset " + std::to_string(offset) + " is no group");
    }
    if (control < 0x80) {
        const std::size_t count = control + 1;
        // The check at the top ensures offset < length, so this subtraction cannot wrap below
        // zero.
        if (length - offset - 1 < count) {
            return Failure(offset, 0,
                           "literal " + Hex(control) + " at offset " + std::to_string(offset) + " needs " +
                               std::to_string(count) + " bytes, " + std::to_string(length - offset - 1) + " remain");
        }
        out.insert(out.end(), data + offset + 1, data + offset + 1 + count);
        DecodeResult result;
        result.consumed = 1 + count;
        return result;
    }
    if (length - offset < 2) {
        return Failure(offset, 0, "repeat " + Hex(control) + " at offset " + std::to_string(offset) + " has no byte");
    }
    // Control 0xFE (254) gives 257 - 254 = 3 copies; the range runs from 2 for 0xFF to 128 for
    // 0x81.
    out.insert(out.end(), 257 - control, data[offset + 1]);
    DecodeResult result;
    result.consumed = 2;
    return result;
}

// Empty input succeeds with 0 consumed. After a failure, `out` keeps the groups decoded before it,
// and `consumed` covers just those.
DecodeResult DecodeGroups(const unsigned char* data, std::size_t length, std::size_t offset,
                          std::vector<unsigned char>& out) {
    std::size_t position = offset;
    while (position < length) {
        const DecodeResult group = DecodeGroup(data, length, position, out);
        if (!group.ok) return Failure(group.errorOffset, position - offset, group.error);
        position += group.consumed;
    }
    DecodeResult result;
    result.consumed = position - offset;
    return result;
}

DecodeResult DecodeLineRecord(const unsigned char* data, std::size_t length, std::size_t offset,
                              std::vector<unsigned char>& out) {
    std::size_t position = offset;
    while (position < length) {
        // Tested only at group boundaries, so an 0x80 inside a literal or as a repeated byte
        // remains data.
        if (data[position] == kRecordEnd) {
            DecodeResult result;
            // Counts the terminator too, so a blank record of just 0x80 consumes 1.
            result.consumed = position + 1 - offset;
            return result;
        }
        const DecodeResult group = DecodeGroup(data, length, position, out);
        if (!group.ok) return Failure(group.errorOffset, position - offset, group.error);
        position += group.consumed;
    }
    return Failure(length, position - offset,
                   "line record from offset " + std::to_string(offset) + " has no 0x80 terminator");
}

}  // namespace inkband::decoder
