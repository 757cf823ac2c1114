// The run-length coder on any line of up to 32,767 bytes. The input's first
// byte: bit 0 describes the line as runs instead of giving it byte for byte;
// bits 1 and 2 put the guard page before the output and the input buffer
// instead of after them. A run is a length byte (below 0x80: 1 to 128 bytes;
// else a u16 that gives 1 to 32,767) and the byte to repeat.
//
// The line is coded into a buffer of exactly the worst-case size for its
// length; the coder must stay within it, leave the line as it was, and its
// groups must decode back to the line.
#include <cstring>
#include <vector>

#include "decoder/run_length_decoder.h"
#include "encode/run_length.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "support/guarded_buffer.h"

namespace inkband::fuzz {

namespace {

std::vector<unsigned char> ReadLine(InputReader& in, bool asRuns) {
    const auto limit = static_cast<std::size_t>(kMaxRunInput);
    std::vector<unsigned char> line;
    if (!asRuns) {
        std::size_t taken = 0;
        const uint8_t* bytes = in.Take(limit, taken);
        line.assign(bytes, bytes + taken);
        return line;
    }
    while (!in.empty() && line.size() < limit) {
        const uint8_t kind = in.U8();
        std::size_t run = kind < 0x80 ? std::size_t{kind} + 1 : std::size_t{in.U16()} % limit + 1;
        const unsigned char value = in.U8();
        if (run > limit - line.size()) run = limit - line.size();
        line.insert(line.end(), run, value);
    }
    return line;
}

test::Guard GuardFor(bool before) { return before ? test::Guard::kBefore : test::Guard::kAfter; }

}  // namespace

int FuzzRunLength(const uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const uint8_t flags = in.U8();
    const std::vector<unsigned char> line = ReadLine(in, (flags & 1) != 0);
    const auto n = static_cast<uint16_t>(line.size());
    const auto bound = static_cast<std::size_t>(EncodedBound(n));

    test::GuardedBuffer input = test::AllocateGuarded(line.data(), line.size(), GuardFor((flags & 4) != 0));
    test::GuardedBuffer output = test::AllocateGuarded(nullptr, bound, GuardFor((flags & 2) != 0));
    const uint16_t written = EncodeRuns(output.bytes, input.bytes, n);
    if (written > bound) CheckFailed("the coder wrote more than the worst case");
    if (!line.empty() && std::memcmp(input.bytes, line.data(), line.size()) != 0) CheckFailed("the coder changed its input");

    std::vector<unsigned char> decoded;
    const decoder::DecodeResult result = decoder::DecodeGroups(output.bytes, written, 0, decoded);
    if (!result.ok) CheckFailed(("the coded line does not decode: " + result.error).c_str());
    if (result.consumed != written) CheckFailed("the coded line decodes from fewer bytes than were written");
    if (decoded != line) CheckFailed("the coded line decodes to other bytes");
    test::ReleaseGuarded(output);
    test::ReleaseGuarded(input);
    return 0;
}

}  // namespace inkband::fuzz
