// The byte format of a fuzzed job, read by job_requests.cpp and written
// by the seed maker. Every byte string is a job; choices are taken modulo
// their count, and a read past the end gives zeros.
//
//   allocation failures target only:  u16 failAt, u8 mode (bit 0: from then on)
//   settings choice                   the job's settings
//   op...                             until the input ends
//
// A context is opened before the first op. An op byte holds the operation in
// its low four bits (modulo kOpCount) and in its high four bits the argument
// made null (NullArgument; other values: none).
//
//   kOpen          OutputOpen when no context is open
//   kInitTwo       size choice, settings choice
//   kInitPart      settings choice
//   kProduce       line choice
//   kComplete, kFlush
//   kFormFeed      page-lines choice
//   kClose         OutputClose; a null argument leaves the context open
//   kOlderName     u8: which of the six older names
//   kPage          u32 seed, u8 line count: a whole page with the job's
//                  settings, lines made from the seed, each completed, and
//                  the page end (flush or form feed) with its completion
//   kArmFailure    u16 failAt, u8 mode: allocation number failAt from now on
//                  fails (once, or with bit 0 from then on); only in the
//                  allocation failures target
//   kStopFailing   allocations succeed again
//
// Settings choice: u8 kind % 4:
//   0 the job's settings; 1 catalog entry (u8 % 14), width choice, flag choice;
//   2 the job's settings with one read field (u8 % 8, kSettingsFields)
//   set to s16; 3 all eight read fields as s16.
// Width choice: u8 % 4: 0 1 + u8; 1 u16 & 0x7FFF; 2 zero; 3 s16.
// Flag choice: u8 % 4: 0 the job's flag; 1 zero; 2 one; 3 s16.
// Size choice: u8 % 4: 1 s16; 2 u8; else 436.
// Page-lines choice: u8 % 4: 0 the last line + 1; 1 the last line + 1 + u8;
//   2 u16; 3 s32.
// Line choice: line number choice, then per input plane of the page (five when
//   no page is set up) a plane choice.
// Line number choice: u8 % 8: 0..2 the last line + 1; 3 the last line + 1 +
//   u8; 4 the last line + 1 + u16 * 16 (bands left out); 5 the last line;
//   6 s32; 7 the last line - u8.
// Plane choice: u8 shape, u8 layout:
//   shape bits 0-1 pixel count: 0 the page width; 1 u16 % (width + 1); 2 zero; 3 s16
//   shape bits 2-3 blank counts: 0 none; 1 u16, u16 within the count; 2 s16, s16;
//                  3 all leading blank
//   shape bits 4-6 pixels (PixelFill), with their own bytes after the layout byte
//   shape bit 7    guard page before the buffer instead of after it
//   layout bit 0   buffer of the whole line; else it ends with the byte of
//                  the last declared pixel
#pragma once

#include <cstdint>

#include "fuzz_input.h"
#include "inkband/output.h"

namespace inkband::fuzz {

enum Op : uint8_t {
    kOpen,
    kInitTwo,
    kInitPart,
    kProduce,
    kComplete,
    kFlush,
    kFormFeed,
    kClose,
    kOlderName,
    kPage,
    kArmFailure,
    kStopFailing,
    kOpCount
};

enum NullArgument : uint8_t {
    kNoNull = 0,
    kNullHandleAddress = 1,  // the handle's address (OutputOpen's and OutputClose's argument)
    kNullHandle = 2,         // a handle variable that holds null
    kNullFirst = 3,          // settings, line or chunk list pointer
    kNullSecond = 4,         // the chunk list pointer of OutputProduceThree
};

enum PixelFill : uint8_t {
    kZeros = 0,
    kConstant = 1,     // u8
    kLevels = 2,       // u32 seed: pixels of the plane's levels
    kAnyBits = 3,      // u32 seed: any bytes
    kInputBytes = 4,   // u8 n, n bytes, repeated
    kRuns = 5,         // u32 seed: runs of levels of random lengths
    kNullData = 6,     // the data pointer is null
    kSharedBuffer = 7, // the previous plane's buffer when as long, else zeros
};

// The eight settings fields the module reads, in the order of settings
// choice kinds 2 and 3.
inline constexpr int kSettingsFields[8] = {
    OUTPUT_SETTINGS_GROUP_CODE, OUTPUT_SETTINGS_OPTION_A, OUTPUT_SETTINGS_FORM_FEED_FLAG,
    OUTPUT_SETTINGS_GRADE_CODE, OUTPUT_SETTINGS_OPTION_B, OUTPUT_SETTINGS_OPTION_C,
    OUTPUT_SETTINGS_OPTION_D,   OUTPUT_SETTINGS_LINE_WIDTH};

// Writing job inputs, for the seed corpora.
struct JobWriter : InputWriter {
    void Operation(Op op, NullArgument null = kNoNull) { U8(static_cast<unsigned>(op) | (static_cast<unsigned>(null) << 4)); }
    // Settings choice kind 1: catalog entry `index`, width choice 1, flag choice 1 or 2.
    void EntrySettings(unsigned index, uint16_t width, bool formFeed) {
        U8(1);
        U8(index);
        U8(1);
        U16(width);
        U8(formFeed ? 2 : 1);
    }
    void JobSettings() { U8(0); }
    void Page(uint32_t seed, unsigned lines) {
        Operation(kPage);
        U32(seed);
        U8(lines);
    }
};

}  // namespace inkband::fuzz
