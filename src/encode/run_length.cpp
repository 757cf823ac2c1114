#include "encode/run_length.h"

#include "core/wire_format.h"

namespace inkband {

namespace {

constexpr unsigned char kRepeat128 = RepeatControl(kMaxRepeatBytes);
constexpr unsigned kLiteralFull = LiteralControl(kMaxLiteralBytes);
// A pair still joins a literal of at most 125 bytes.
constexpr unsigned kLiteralPairRoom = LiteralControl(kMaxLiteralBytes - 3);

}  // namespace

// One pass over the input, a run of equal bytes at a time. A literal group
// stays open while single bytes and pairs join it; its control byte holds its
// length minus 1 and is raised in place. Runs of three or more close it.
//
uint16_t EncodeRuns(unsigned char* output, const unsigned char* input, uint16_t n) noexcept {
    const int32_t length = n;
    int32_t in = 0;
    int32_t out = 0;
    int32_t literal = -1;  // position of the open literal's control byte, -1 when none

    while (in < length) {
        const unsigned char value = input[in];
        int32_t run = 1;
        while (in + run < length && input[in + run] == value) ++run;
        in += run;

        if (literal >= 0) {
            if (run == 1) {
                ++output[literal];
                output[out++] = value;
                if (output[literal] == kLiteralFull) literal = -1;
                continue;
            }
            if (run == 2) {
                if (output[literal] <= kLiteralPairRoom) {
                    output[literal] = static_cast<unsigned char>(output[literal] + 2);
                } else {
                    literal = out;  // the pair opens a literal of its own
                    output[out++] = LiteralControl(2);
                }
                output[out++] = value;
                output[out++] = value;
                continue;
            }
            literal = -1;  // a run of three or more closes the literal
        }

        for (; run > kMaxRepeatBytes; run -= kMaxRepeatBytes) {
            output[out++] = kRepeat128;
            output[out++] = value;
        }
        if (run == 1) {
            literal = out;
            output[out++] = LiteralControl(1);
        } else {
            output[out++] = RepeatControl(run);
        }
        output[out++] = value;
    }
    return static_cast<uint16_t>(out);
}

}  // namespace inkband
