// The stream decoder on any bytes. The input's first byte says whether page
// offsets come first (bit 0); if so a count byte (modulo 9) and that many
// 16-bit offsets follow, which may lie anywhere, past the stream's end too.
// The rest is the stream. The decoder must neither fault nor leak, and
// report a broken rule with a message and an offset within the stream.
#include <string>
#include <vector>

#include "decoder/stream_decoder.h"
#include "fuzz_input.h"
#include "fuzz_targets.h"
#include "support/guarded_buffer.h"

namespace inkband::fuzz {

int FuzzStreamDecoder(const uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    std::vector<std::size_t> pageStarts;
    if ((in.U8() & 1) != 0) {
        const unsigned count = in.Below(9);
        for (unsigned i = 0; i < count; ++i) pageStarts.push_back(in.U16());
    }
    std::size_t length = 0;
    const uint8_t* stream = in.Take(in.remaining(), length);
    // The stream sits against a guard page: a read past its end faults.
    test::GuardedBuffer buffer = test::AllocateGuarded(stream, length);
    const decoder::StreamDecode decoded = decoder::DecodeStream(buffer.bytes, length, pageStarts);
    test::ReleaseGuarded(buffer);
    if (decoded.ok && !decoded.error.empty()) CheckFailed("the decoder accepted a stream and reported an error");
    if (!decoded.ok && decoded.error.empty()) CheckFailed("the decoder refused a stream without saying why");
    if (!decoded.ok && decoded.errorOffset > length) CheckFailed("the decoder reported an error past the stream's end");
    return 0;
}

}  // namespace inkband::fuzz
