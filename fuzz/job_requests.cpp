/*
 * Turns bytes of the fuzz input, or numbers from a seeded generator, into arguments for the
 * module's calls. The readers take a choice first and then the bytes that choice needs, so
 * changing the order of reads gives stored inputs another meaning. Ordinary values come from the
 * CallOrder, which is read here but not changed, while other branches reach zero, negative and
 * oversized ones. ReadLine and GenerateLine fill the same LineRequest, the second without touching
 * the input.
 */
#include "job_requests.h"

#include <span>

#include "job_input.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"

namespace inkband::fuzz {

namespace {

int16_t ReadWidth(InputReader& in) {
    switch (in.Below(4)) {
        case 0: return static_cast<int16_t>(1 + in.U8());
        case 1: return static_cast<int16_t>(in.U16() & 0x7FFF);
        case 2: return 0;
        default: return in.S16();
    }
}

int16_t ReadFlag(InputReader& in, const CallOrder& order) {
    switch (in.Below(4)) {
        case 0: return FormFeedFlag(order.settings) ? 1 : 0;
        case 1: return 0;
        case 2: return 1;
        default: return in.S16();
    }
}

int32_t ReadLineNumber(InputReader& in, const CallOrder& order) {
    switch (in.Below(8)) {
        // The sum is formed in 64 bits, so that a line number near the end of the 32-bit range
        // cannot overflow before Wrapped brings it back to 32 bits.
        case 3: return Wrapped(int64_t{NextLine(order)} + in.U8());
        case 4: return Wrapped(int64_t{NextLine(order)} + int64_t{in.U16()} * 16);
        case 5: return order.lastLine;
        case 6: return in.S32();
        case 7: return Wrapped(int64_t{order.lastLine} - in.U8());
        default: return NextLine(order);
    }
}

PlaneRequest ReadPlane(InputReader& in, const CallOrder& order) {
    PlaneRequest request;
    const uint8_t shape = in.U8();
    request.wholeLine = (in.U8() & 1) != 0;
    const int16_t width = LineWidth(order);
    switch (shape & 3) {
        case 0: request.pixelCount = width; break;
        // The + 1 lets the full width come up and keeps the divisor above zero when the width is
        // zero.
        case 1: request.pixelCount = static_cast<int16_t>(in.U16() % (width + 1)); break;
        case 2: request.pixelCount = 0; break;
        default: request.pixelCount = in.S16(); break;
    }
    switch ((shape >> 2) & 3) {
        case 1: {
            // A raw pixel count may be negative; taken as zero here, it keeps both divisors below
            // at 1 or more. The trailing count is drawn from what the leading one leaves, so the
            // two never exceed the line: with 10 pixels, draws of 13 and 20 give 13 % 11 = 2
            // leading and 20 % 9 = 2 trailing.
            const int32_t count = request.pixelCount > 0 ? request.pixelCount : 0;
            request.leadingBlank = static_cast<int16_t>(in.U16() % (count + 1));
            request.trailingBlank = static_cast<int16_t>(in.U16() % (count - request.leadingBlank + 1));
            break;
        }
        case 2:
            request.leadingBlank = in.S16();
            request.trailingBlank = in.S16();
            break;
        case 3: request.leadingBlank = request.pixelCount; break;
        default: break;
    }
    request.fill = static_cast<PixelFill>((shape >> 4) & 7);
    request.guardBefore = (shape & 0x80) != 0;
    switch (request.fill) {
        case kConstant: request.pattern.push_back(in.U8()); break;
        case kLevels:
        case kAnyBits:
        case kRuns: request.seed = in.U32(); break;
        case kInputBytes: {
            std::size_t taken = 0;
            const uint8_t* bytes = in.Take(in.U8(), taken);
            request.pattern.assign(bytes, bytes + taken);
            break;
        }
        default: break;
    }
    return request;
}

}  // namespace

JobSettings ReadSettings(InputReader& in, const CallOrder& order) {
    switch (in.Below(4)) {
        case 0: return order.settings;
        case 1: {
            const std::span<const kit::CatalogEntry> catalog = kit::ModeCatalog();
            const kit::CatalogEntry& entry = catalog[in.Below(static_cast<unsigned>(catalog.size()))];
            // Read into a variable first, because the order in which function arguments are
            // evaluated is unspecified and ReadFlag takes bytes from the same input.
            const int16_t width = ReadWidth(in);
            return kit::MakeSettings(entry.choice, width, ReadFlag(in, order));
        }
        case 2: {
            JobSettings changed = order.settings;
            const int field = kSettingsFields[in.Below(8)];
            kit::SetField(changed, field, in.S16());
            return changed;
        }
        default: {
            JobSettings raw = order.settings;
            for (int field : kSettingsFields) kit::SetField(raw, field, in.S16());
            return raw;
        }
    }
}

int16_t ReadSettingsSize(InputReader& in) {
    switch (in.Below(4)) {
        case 1: return in.S16();
        case 2: return static_cast<int16_t>(in.U8());
        default: return OUTPUT_SETTINGS_SIZE;
    }
}

int32_t ReadPageLines(InputReader& in, const CallOrder& order) {
    switch (in.Below(4)) {
        case 0: return Wrapped(int64_t{order.lastLine} + 1);
        case 1: return Wrapped(int64_t{order.lastLine} + 1 + in.U8());
        case 2: return in.U16();
        default: return in.S32();
    }
}

LineRequest ReadLine(InputReader& in, const CallOrder& order) {
    LineRequest line;
    line.lineNumber = ReadLineNumber(in, order);
    line.planeCount = LinePlanes(order);
    for (int i = 0; i < line.planeCount; ++i) line.planes[i] = ReadPlane(in, order);
    return line;
}

LineRequest GenerateLine(std::minstd_rand& random, const CallOrder& order) {
    LineRequest line;
    const uint32_t step = static_cast<uint32_t>(random());
    // One step in eight may leave out up to 39 lines: a step of 80 has its low three bits clear
    // and skips 80 >> 3 = 10 lines.
    line.lineNumber = Wrapped(int64_t{NextLine(order)} + ((step & 7) == 0 ? (step >> 3) % 40 : 0));
    line.planeCount = LinePlanes(order);
    const int16_t width = LineWidth(order);
    for (int i = 0; i < line.planeCount; ++i) {
        PlaneRequest& plane = line.planes[i];
        // One draw decides several things by separate bits: the fill by bits 0-2, blank edges by
        // bits 3-4, the guard side by bit 30, the highest a minstd_rand number can have set.
        const uint32_t draw = static_cast<uint32_t>(random());
        plane.pixelCount = width;
        plane.fill = (draw & 7) == 0 ? kNullData : (draw & 7) == 1 ? kRuns : kLevels;
        plane.seed = static_cast<uint32_t>(random());
        // A zero width would divide by zero below. Both remainders stay under their divisors, so
        // at least one pixel lies between the blank edges: at width 100 a leading count of 99
        // forces a trailing count of 0.
        if (((draw >> 3) & 3) == 0 && width > 0) {
            plane.leadingBlank = static_cast<int16_t>((draw >> 5) % static_cast<uint32_t>(width));
            plane.trailingBlank = static_cast<int16_t>((draw >> 17) % static_cast<uint32_t>(width - plane.leadingBlank));
        }
        plane.guardBefore = ((draw >> 30) & 1) != 0;
    }
    return line;
}

}  // namespace inkband::fuzz
