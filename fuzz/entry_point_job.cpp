// A fuzzed job through the exported entry points. The input chooses the
// settings and a sequence of calls with any arguments (job_input.h); each
// call's status is predicted from the header's call order and argument
// rules, and after each call:
//   - a producing call that succeeded hands out a sound chunk list, and
//     every chunk is read in full;
//   - a refused call changed nothing: the context (ContextSnapshot), the
//     caller's settings and pixel bytes, the chunk list pointer, and the
//     chunks still pending from the previous producing call;
//   - with allocation failures: a call reports -108 exactly when one of its
//     allocations failed, and a refusal for any other reason allocates
//     nothing;
//   - after OutputClose no allocation of the job is live, and the job's
//     stream passes the stream decoder.
// The caller's records and plane buffers are exactly as long as their
// counts say and sit against a guard page, so an access outside them faults
// in every build.
#include "entry_point_job.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "decoder/stream_decoder.h"
#include "fuzz_targets.h"
#include "job_input.h"
#include "support/guarded_buffer.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"
#include "platform/allocation_hooks.h"
#include "support/context_snapshot.h"

namespace inkband::fuzz {

namespace {

using kit::CatalogEntry;
using test::GuardedBuffer;

// Caller bytes one input may have the module work through; past that,
// lines narrow to kNarrowedPixels, so that every input runs quickly.
constexpr std::size_t kPixelBudget = std::size_t{1} << 20;
constexpr int16_t kNarrowedPixels = 64;
// Lines whose planes hold at most this many bytes each fill no band block
// (16 records of 2,048 bytes with their coding overhead stay below 62,464),
// and the first line of a band fits whatever its width (a 32,767-pixel 4-bit
// line codes to under 17,000 bytes): only a later line of a band that holds
// a wider line, or is one, may be refused as not fitting.
constexpr std::size_t kAlwaysFitsBytes = 2048;
constexpr int kMaxPlaneLines = 5;

void Require(bool condition, const char* what) {
    if (!condition) CheckFailed(what);
}

template <typename Describe>
void RequireThat(bool condition, Describe describe) {
    if (!condition) CheckFailed(describe().c_str());
}

// The call-order states of the public header; kClosed: no context.
enum class State { kClosed, kOpened, kReady, kPage, kPending, kFinished };

// A line count computed in 64 bits, as 32-bit arithmetic leaves it.
int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

bool FormFeedFlag(const JobSettings& settings) {
    return kit::GetField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
}

// One plane of a line as the input describes it.
struct PlaneRequest {
    int16_t pixelCount = 0;
    int16_t leadingBlank = 0;
    int16_t trailingBlank = 0;
    PixelFill fill = kZeros;
    uint32_t seed = 0;
    std::vector<uint8_t> pattern;  // kConstant: one byte; kInputBytes: the bytes
    bool guardBefore = false;
    bool wholeLine = false;
};

struct LineRequest {
    int32_t lineNumber = 0;
    int planeCount = 0;
    PlaneRequest planes[kMaxPlaneLines];
};

// The caller's bytes that a call is given, copied before a call that may be
// refused, to hold against after it.
struct CallerBytes {
    std::vector<std::pair<const unsigned char*, std::size_t>> regions;
    std::vector<unsigned char> copy;

    void Add(const unsigned char* bytes, std::size_t size) { regions.emplace_back(bytes, size); }
    void Take() {
        copy.clear();
        for (const auto& [bytes, size] : regions) copy.insert(copy.end(), bytes, bytes + size);
    }
    bool Unchanged() const {
        std::size_t offset = 0;
        for (const auto& [bytes, size] : regions) {
            if (size > 0 && std::memcmp(bytes, copy.data() + offset, size) != 0) return false;
            offset += size;
        }
        return true;
    }
};

// Guarded buffers released when the call is over.
struct Buffers {
    std::vector<GuardedBuffer> held;
    ~Buffers() {
        for (GuardedBuffer& buffer : held) test::ReleaseGuarded(buffer);
    }
    unsigned char* Add(const unsigned char* source, std::size_t size, test::Guard guard = test::Guard::kAfter) {
        held.push_back(test::AllocateGuarded(source, size, guard));
        return held.back().bytes;
    }
};

// A built line: the RasterLine record, exactly as long as the plane lines the
// module reads, and each plane's buffer.
struct CallerLine {
    Buffers buffers;
    const RasterLine* record = nullptr;
    CallerBytes before;
    bool implausible = false;  // a count the module must refuse
    bool wide = false;         // a plane of more than kAlwaysFitsBytes
};

// A byte of `bits`-bit pixels that all hold `level`.
unsigned char RepeatedLevel(unsigned level, int bits) {
    unsigned value = 0;
    for (int shift = 0; shift < 8; shift += bits) value = (value << bits) | (level & ((1u << bits) - 1));
    return static_cast<unsigned char>(value);
}

// The bytes whose every `bits`-bit pixel lies below `levels`.
struct LevelBytes {
    unsigned char bytes[256];
    unsigned count;
};

const LevelBytes& LevelBytesFor(int bits, unsigned levels) {
    // For 1, 2 and 4 bits per pixel and 1 to 16 levels, made once.
    static const auto tables = [] {
        std::vector<LevelBytes> all(3 * 17);
        for (int depth = 0; depth < 3; ++depth) {
            const unsigned pixelMask = (1u << (1 << depth)) - 1;
            for (unsigned limit = 1; limit <= 16; ++limit) {
                LevelBytes& table = all[static_cast<std::size_t>(depth * 17) + limit];
                table.count = 0;
                for (unsigned byte = 0; byte < 256; ++byte) {
                    bool inRange = true;
                    for (int shift = 0; shift < 8; shift += 1 << depth) inRange = inRange && ((byte >> shift) & pixelMask) < limit;
                    if (inRange) table.bytes[table.count++] = static_cast<unsigned char>(byte);
                }
            }
        }
        return all;
    }();
    const int depth = bits == 4 ? 2 : bits == 2 ? 1 : 0;
    return tables[static_cast<std::size_t>(depth * 17) + (levels < 1 ? 1 : levels > 16 ? 16 : levels)];
}

// Fills the plane's bytes a whole byte at a time.
void FillPixels(unsigned char* bytes, std::size_t size, const PlaneRequest& request, const kit::InputPlane& plane) {
    if (size == 0) return;
    const int bits = plane.bitsPerPixel;
    const auto levels = static_cast<unsigned>(plane.levels > 0 ? plane.levels : 2);
    std::minstd_rand random = SeededGenerator(request.seed);
    switch (request.fill) {
        case kConstant: std::memset(bytes, request.pattern.empty() ? 0 : request.pattern[0], size); break;
        case kLevels: {
            const LevelBytes& valid = LevelBytesFor(bits, levels);
            // A 31-bit draw scaled to the table, without a division.
            for (std::size_t i = 0; i < size; ++i) bytes[i] = valid.bytes[(uint64_t{static_cast<uint32_t>(random())} * valid.count) >> 31];
            break;
        }
        case kAnyBits:  // three bytes from each 31-bit draw
            for (std::size_t i = 0; i < size; i += 3) {
                const auto word = static_cast<uint32_t>(random());
                for (std::size_t k = 0; k < 3 && i + k < size; ++k) bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
            }
            break;
        case kInputBytes:
            for (std::size_t i = 0; i < size && !request.pattern.empty(); ++i) bytes[i] = request.pattern[i % request.pattern.size()];
            break;
        case kRuns:
            for (std::size_t i = 0; i < size;) {
                const uint32_t draw = static_cast<uint32_t>(random());
                std::size_t run = 1 + (draw >> 8) % ((draw & 3) == 0 ? 300u : 20u);
                if (run > size - i) run = size - i;
                std::memset(bytes + i, RepeatedLevel((draw >> 20) % levels, bits), run);
                i += run;
            }
            break;
        default: break;
    }
}

struct Job {
    InputReader& in;
    const bool allocationFailures;
    std::vector<SentJob> sent;
    std::size_t pixelBudget = kPixelBudget;

    // The context and the model of its call order.
    OutputContext* handle = nullptr;
    State state = State::kClosed;
    State afterCompletion = State::kPage;
    bool settingsCheckOver = false;
    bool formFeedTable = false;  // a form-feed job, or a refused record switched to one
    bool pageBuffers = false;    // the page buffers exist
    kit::ModeChoice firstChoice{};  // a form-feed job's first page: its mode and
    int16_t bufferWidth = 0;         // width, which later pages may not exceed
    const CatalogEntry* pageEntry = nullptr;
    int16_t pageWidth = 0;
    int32_t lastLine = -1;  // last line accepted on the page, -1 before any
    bool wideLineInBand = false;  // the band of lastLine holds a wide line
    JobSettings settings = kit::MakeSettings(kit::ModeCatalog()[0].choice, 64, 0);
    long liveBeforeOpen = 0;
    SentJob current;

    // The chunks handed out by the last producing call, until its completion.
    const ChunkList* pendingList = nullptr;
    std::size_t pendingStart = 0;           // where its bytes begin in the stream
    std::vector<uint32_t> pendingLengths;

    // Allocation failures as armed by the input.
    bool failing = false;
    long failAt = -1;
    bool failForever = false;

    Job(InputReader& input, bool failures) : in(input), allocationFailures(failures) {}

    bool HasContext() const { return state != State::kClosed; }
    // Whether a call with `null` reaches the job's context.
    bool Reaches(NullArgument null) const {
        return HasContext() && null != kNullHandleAddress && null != kNullHandle;
    }
    OutputContext** HandleArgument(NullArgument null, OutputContext*& nullHandle) {
        nullHandle = nullptr;
        if (null == kNullHandleAddress) return nullptr;
        if (null == kNullHandle) return &nullHandle;
        return &handle;
    }

    bool AllocationFailedBetween(long before, long after) const {
        if (!failing || failAt < 0 || after == before) return false;
        return failForever ? after > failAt : before <= failAt && failAt < after;
    }

    // ------------------------------------------------------------- requests

    int16_t ReadWidth() {
        switch (in.Below(4)) {
            case 0: return static_cast<int16_t>(1 + in.U8());
            case 1: return static_cast<int16_t>(in.U16() & 0x7FFF);
            case 2: return 0;
            default: return in.S16();
        }
    }

    int16_t ReadFlag() {
        switch (in.Below(4)) {
            case 0: return FormFeedFlag(settings) ? 1 : 0;
            case 1: return 0;
            case 2: return 1;
            default: return in.S16();
        }
    }

    JobSettings ReadSettings() {
        switch (in.Below(4)) {
            case 0: return settings;
            case 1: {
                const std::span<const CatalogEntry> catalog = kit::ModeCatalog();
                const CatalogEntry& entry = catalog[in.Below(static_cast<unsigned>(catalog.size()))];
                const int16_t width = ReadWidth();
                return kit::MakeSettings(entry.choice, width, ReadFlag());
            }
            case 2: {
                JobSettings changed = settings;
                const int field = kSettingsFields[in.Below(8)];
                kit::SetField(changed, field, in.S16());
                return changed;
            }
            default: {
                JobSettings raw = settings;
                for (int field : kSettingsFields) kit::SetField(raw, field, in.S16());
                return raw;
            }
        }
    }

    int16_t ReadSettingsSize() {
        switch (in.Below(4)) {
            case 1: return in.S16();
            case 2: return static_cast<int16_t>(in.U8());
            default: return OUTPUT_SETTINGS_SIZE;
        }
    }

    int32_t ReadPageLines() {
        switch (in.Below(4)) {
            case 0: return Wrapped(int64_t{lastLine} + 1);
            case 1: return Wrapped(int64_t{lastLine} + 1 + in.U8());
            case 2: return in.U16();
            default: return in.S32();
        }
    }

    // The line after the last one, as a caller counting in 32 bits has it.
    int32_t NextLine() const { return lastLine < 0 ? 0 : Wrapped(int64_t{lastLine} + 1); }

    int32_t ReadLineNumber() {
        switch (in.Below(8)) {
            case 3: return Wrapped(int64_t{NextLine()} + in.U8());
            case 4: return Wrapped(int64_t{NextLine()} + int64_t{in.U16()} * 16);
            case 5: return lastLine;
            case 6: return in.S32();
            case 7: return Wrapped(int64_t{lastLine} - in.U8());
            default: return NextLine();
        }
    }

    // The width that "the page width" means for a line now.
    int16_t LineWidth() const {
        const int16_t width = state == State::kPage ? pageWidth : kit::GetField(settings, OUTPUT_SETTINGS_LINE_WIDTH);
        return width > 0 ? width : 0;
    }

    // The plane lines the module reads: the page's input planes, or all
    // five when no page is set up (the module reads none then).
    int LinePlanes() const { return state == State::kPage && pageEntry != nullptr ? pageEntry->inputPlaneCount : kMaxPlaneLines; }

    kit::InputPlane PlaneFormat(int plane) const {
        if (state == State::kPage && pageEntry != nullptr) return pageEntry->inputs[plane];
        return {'K', 2, 1, false};
    }

    PlaneRequest ReadPlane() {
        PlaneRequest request;
        const uint8_t shape = in.U8();
        request.wholeLine = (in.U8() & 1) != 0;
        const int16_t width = LineWidth();
        switch (shape & 3) {
            case 0: request.pixelCount = width; break;
            case 1: request.pixelCount = static_cast<int16_t>(in.U16() % (width + 1)); break;
            case 2: request.pixelCount = 0; break;
            default: request.pixelCount = in.S16(); break;
        }
        switch ((shape >> 2) & 3) {
            case 1: {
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

    LineRequest ReadLine() {
        LineRequest line;
        line.lineNumber = ReadLineNumber();
        line.planeCount = LinePlanes();
        for (int i = 0; i < line.planeCount; ++i) line.planes[i] = ReadPlane();
        return line;
    }

    // A line of a kPage page: mostly the next line, planes of the page's
    // width with pixels of their levels, some null, some with blank edges.
    LineRequest GenerateLine(std::minstd_rand& random) {
        LineRequest line;
        const uint32_t step = static_cast<uint32_t>(random());
        line.lineNumber = Wrapped(int64_t{NextLine()} + ((step & 7) == 0 ? (step >> 3) % 40 : 0));
        line.planeCount = LinePlanes();
        const int16_t width = LineWidth();
        for (int i = 0; i < line.planeCount; ++i) {
            PlaneRequest& plane = line.planes[i];
            const uint32_t draw = static_cast<uint32_t>(random());
            plane.pixelCount = width;
            plane.fill = (draw & 7) == 0 ? kNullData : (draw & 7) == 1 ? kRuns : kLevels;
            plane.seed = static_cast<uint32_t>(random());
            if (((draw >> 3) & 3) == 0 && width > 0) {
                plane.leadingBlank = static_cast<int16_t>((draw >> 5) % static_cast<uint32_t>(width));
                plane.trailingBlank = static_cast<int16_t>((draw >> 17) % static_cast<uint32_t>(width - plane.leadingBlank));
            }
            plane.guardBefore = ((draw >> 30) & 1) != 0;
        }
        return line;
    }

    // ---------------------------------------------------------- the calls

    // Runs one call with its checks: `predicted` is the status the header
    // gives; a producing call that may not fit may also be refused with
    // -128, and one whose allocation failed must report -108.
    template <typename Call>
    int16_t Checked(const char* name, int16_t predicted, CallerBytes&& caller, ChunkList** listOut,
                    const ChunkList* sentinel, Call call, bool mayNotFit = false, bool blocksOnly = false) {
        // What a refusal must leave alone is kept only when one can come;
        // an unforeseen refusal fails on its status anyway.
        const bool mayBeRefused = predicted != OUTPUT_STATUS_OK || mayNotFit || failing;
        const bool hadContext = HasContext();
        test::ContextSnapshot before;
        if (hadContext && mayBeRefused) before = test::Snapshot(*handle);
        if (mayBeRefused) caller.Take();
        const long allocationsBefore = hooks::AllocationsMade();
        const int16_t status = call();
        const long allocationsAfter = hooks::AllocationsMade();
        const bool allocationFailed = AllocationFailedBetween(allocationsBefore, allocationsAfter);

        bool expected = status == predicted;
        if (predicted == OUTPUT_STATUS_OK && allocationFailed) {
            expected = status == OUTPUT_STATUS_NO_MEMORY;
        } else if (predicted == OUTPUT_STATUS_OK && mayNotFit && status == OUTPUT_STATUS_BAD_ARGUMENT) {
            expected = true;
        }
        RequireThat(expected, [&] {
            return std::string(name) + " returned " + std::to_string(status) + ", expected " + std::to_string(predicted) +
                   (allocationFailed ? " or -108 (an allocation failed)" : "");
        });
        if (status == OUTPUT_STATUS_OK) return status;

        if (status != OUTPUT_STATUS_NO_MEMORY) Require(allocationsAfter == allocationsBefore, "a refused call allocated");
        if (hadContext) {
            const test::ContextSnapshot after = test::Snapshot(*handle);
            RequireThat(after.SameBlocks(before),
                        [&] { return std::string(name) + " was refused but changed the job's output blocks"; });
            RequireThat(blocksOnly || after.fields == before.fields,
                        [&] { return std::string(name) + " was refused but changed the job's state"; });
        }
        RequireThat(caller.Unchanged(), [&] { return std::string(name) + " was refused but changed the caller's bytes"; });
        if (listOut != nullptr) {
            RequireThat(*listOut == sentinel, [&] { return std::string(name) + " was refused but wrote the chunk list pointer"; });
        }
        CheckPendingChunks();
        return status;
    }

    // A producing call succeeded: its list is sound and every chunk is read.
    void TakeChunks(const ChunkList* list, const ChunkList* sentinel) {
        Require(list != nullptr && list != sentinel, "a producing call returned 0 without a chunk list");
        Require(list->count >= 0 && (list->count == 0 || list->chunks != nullptr), "a chunk list without its chunks");
        for (unsigned char byte : list->reserved) Require(byte == 0, "a chunk list's reserved bytes are not zero");
        pendingList = list;
        pendingStart = current.stream.size();
        pendingLengths.clear();
        for (int i = 0; i < list->count; ++i) {
            const Chunk& chunk = list->chunks[i];
            Require(chunk.data != nullptr && chunk.length > 0 && chunk.length < 65536 && chunk.reserved == 0,
                    "a chunk with a null pointer, a length outside 1..65535 or reserved bytes set");
            pendingLengths.push_back(chunk.length);
            current.stream.insert(current.stream.end(), chunk.data, chunk.data + chunk.length);
        }
    }

    // The chunks still pending from the last producing call are as handed out.
    void CheckPendingChunks() const {
        if (state != State::kPending || pendingList == nullptr) return;
        Require(pendingList->count == static_cast<int16_t>(pendingLengths.size()), "a refused call changed the pending chunk list");
        std::size_t offset = pendingStart;
        for (std::size_t i = 0; i < pendingLengths.size(); ++i) {
            const Chunk& chunk = pendingList->chunks[i];
            Require(chunk.length == pendingLengths[i] && std::memcmp(chunk.data, current.stream.data() + offset, chunk.length) == 0,
                    "a refused call changed the pending chunks");
            offset += chunk.length;
        }
    }

    void Open(NullArgument null) {
        if (null == kNullHandleAddress) {
            Require(OutputOpen(nullptr) == OUTPUT_STATUS_OPEN_FAILED, "OutputOpen(null) did not return -32256");
            return;
        }
        if (HasContext()) return;  // one context at a time
        liveBeforeOpen = hooks::LiveAllocations();
        const long allocationsBefore = hooks::AllocationsMade();
        handle = reinterpret_cast<OutputContext*>(&handle);  // must be overwritten
        const int16_t status = OutputOpen(&handle);
        if (AllocationFailedBetween(allocationsBefore, hooks::AllocationsMade())) {
            Require(status == OUTPUT_STATUS_OPEN_FAILED && handle == nullptr, "OutputOpen without memory did not fail cleanly");
            Require(hooks::LiveAllocations() == liveBeforeOpen, "a failed OutputOpen left memory allocated");
            return;
        }
        Require(status == OUTPUT_STATUS_OPENED && handle != nullptr, "OutputOpen failed");
        state = State::kOpened;
        settingsCheckOver = false;
        formFeedTable = false;
        pageBuffers = false;
        pageEntry = nullptr;
        lastLine = -1;
        current = SentJob{};
        pendingList = nullptr;
    }

    void InitTwo(NullArgument null) {
        const int16_t size = ReadSettingsSize();
        const JobSettings record = ReadSettings();
        // The record is as long as the size the caller gives (at most the
        // whole record); the module must read no further.
        const std::size_t length = static_cast<std::size_t>(std::clamp<int>(size, 0, OUTPUT_SETTINGS_SIZE));
        Buffers buffers;
        const unsigned char* bytes = buffers.Add(record.bytes, length);
        const auto* argument = null == kNullFirst ? nullptr : reinterpret_cast<const JobSettings*>(bytes);
        CallerBytes caller;
        caller.Add(bytes, length);

        const bool switches = size >= OUTPUT_SETTINGS_FORM_FEED_FLAG + 2 && FormFeedFlag(record);
        int16_t predicted = OUTPUT_STATUS_OK;
        bool switched = false;
        if (!Reaches(null)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (settingsCheckOver) {
            predicted = OUTPUT_STATUS_NOT_IN_TABLE;
        } else if (argument == nullptr) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else {
            switched = switches;
            if (size != OUTPUT_SETTINGS_SIZE || kit::EntryForChoice(kit::ChoiceOf(record)) == nullptr) {
                predicted = OUTPUT_STATUS_BAD_ARGUMENT;
            }
        }
        OutputContext* nullHandle;
        OutputContext** handleArgument = HandleArgument(null, nullHandle);
        // A record that asks for a form-feed job switches the job to one even
        // when it is refused: the call order changes, the blocks do not.
        const int16_t status = Checked("OutputInitTwo", predicted, std::move(caller), nullptr, nullptr,
                                       [&] { return OutputInitTwo(handleArgument, argument, size); }, false, switched);
        if (switched) {
            settingsCheckOver = true;
            formFeedTable = true;
        }
        if (status != OUTPUT_STATUS_OK) return;
        state = State::kReady;
        settingsCheckOver = true;
        formFeedTable = FormFeedFlag(record);
        settings = record;
    }

    void InitPart(NullArgument null, const JobSettings& record) {
        Buffers buffers;
        const unsigned char* bytes = buffers.Add(record.bytes, OUTPUT_SETTINGS_SIZE);
        const auto* argument = null == kNullFirst ? nullptr : reinterpret_cast<const JobSettings*>(bytes);
        CallerBytes caller;
        caller.Add(bytes, OUTPUT_SETTINGS_SIZE);

        const kit::ModeChoice choice = kit::ChoiceOf(record);
        const CatalogEntry* entry = kit::EntryForChoice(choice);
        const int16_t width = kit::GetField(record, OUTPUT_SETTINGS_LINE_WIDTH);
        int16_t predicted = OUTPUT_STATUS_OK;
        if (!Reaches(null)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (state != State::kReady) {
            predicted = OUTPUT_STATUS_OUT_OF_ORDER;
        } else if (argument == nullptr || entry == nullptr || FormFeedFlag(record) != formFeedTable || width < 0) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (formFeedTable && pageBuffers && (choice != firstChoice || width > bufferWidth)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        }
        OutputContext* nullHandle;
        OutputContext** handleArgument = HandleArgument(null, nullHandle);
        const int16_t status = Checked("OutputInitPart", predicted, std::move(caller), nullptr, nullptr,
                                       [&] { return OutputInitPart(handleArgument, argument); });
        if (status != OUTPUT_STATUS_OK) return;
        state = State::kPage;
        pageEntry = entry;
        pageWidth = width;
        lastLine = -1;
        if (!pageBuffers) {
            pageBuffers = true;
            firstChoice = choice;
            bufferWidth = width;
        }
        current.pageStarts.push_back(current.stream.size());
    }

    // Builds the caller's line of `request`: the plane buffers, filled, and the
    // record; notes whether the module must refuse it or may find it too wide.
    void BuildLine(const LineRequest& request, CallerLine& line) {
        const bool tenPlanes = state == State::kPage && pageEntry != nullptr && pageEntry->tenPlanes;
        RasterLine record{};
        record.lineNumber = request.lineNumber;
        record.reserved = 0x5A5A5A5A;
        const GuardedBuffer* previous = nullptr;
        for (int i = 0; i < request.planeCount; ++i) {
            PlaneRequest plane = request.planes[i];
            const kit::InputPlane format = PlaneFormat(i);
            const auto bits = static_cast<std::size_t>(format.bitsPerPixel);
            auto bytesFor = [&](int32_t pixels) { return pixels <= 0 ? std::size_t{0} : (static_cast<std::size_t>(pixels) * bits + 7) / 8; };
            if (plane.fill != kNullData && bytesFor(plane.pixelCount) > pixelBudget) {
                plane.pixelCount = plane.pixelCount < kNarrowedPixels ? plane.pixelCount : kNarrowedPixels;
                plane.leadingBlank = 0;
                plane.trailingBlank = 0;
            }
            PlaneLine& out = record.planes[i];
            out.pixelCount = plane.pixelCount;
            out.leadingBlank = plane.leadingBlank;
            out.trailingBlank = plane.trailingBlank;
            out.reserved = 0x5A5A;
            if (plane.fill == kNullData) continue;

            const int32_t count = plane.pixelCount, leading = plane.leadingBlank, trailing = plane.trailingBlank;
            const bool plausible = count >= 0 && leading >= 0 && trailing >= 0 && leading + trailing <= count &&
                                   !(tenPlanes && count > pageWidth);
            line.implausible = line.implausible || !plausible;
            line.wide = line.wide || bytesFor(count) > kAlwaysFitsBytes;
            // The buffer ends with the byte of the last declared pixel, or
            // with the line; counts the module must refuse get none at all.
            std::size_t size = 0;
            if (plausible) size = plane.wholeLine ? bytesFor(count) : count - trailing > leading ? bytesFor(count - trailing) : 0;
            pixelBudget -= size < pixelBudget ? size : pixelBudget;

            if (plane.fill == kSharedBuffer && previous != nullptr && previous->size == size) {
                out.data = previous->bytes;
                continue;
            }
            unsigned char* bytes = line.buffers.Add(nullptr, size, plane.guardBefore ? test::Guard::kBefore : test::Guard::kAfter);
            FillPixels(bytes, size, plane, format);
            out.data = bytes;
            line.before.Add(bytes, size);
            previous = &line.buffers.held.back();  // held has room reserved for every plane
        }
        const std::size_t recordBytes = offsetof(RasterLine, planes) + sizeof(PlaneLine) * static_cast<std::size_t>(request.planeCount);
        line.record = reinterpret_cast<const RasterLine*>(line.buffers.Add(reinterpret_cast<const unsigned char*>(&record), recordBytes));
        line.before.Add(reinterpret_cast<const unsigned char*>(line.record), recordBytes);
    }

    bool Produce(NullArgument null, const LineRequest& request) {
        CallerLine line;
        line.buffers.held.reserve(kMaxPlaneLines + 1);
        BuildLine(request, line);
        ChunkList sentinel{};
        ChunkList* list = &sentinel;
        const RasterLine* lineArgument = null == kNullFirst ? nullptr : line.record;
        ChunkList** listArgument = null == kNullSecond ? nullptr : &list;

        int16_t predicted = OUTPUT_STATUS_OK;
        if (!Reaches(null)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (state != State::kPage) {
            predicted = OUTPUT_STATUS_OUT_OF_ORDER;
        } else if (lineArgument == nullptr || listArgument == nullptr || request.lineNumber < 0 ||
                   (lastLine >= 0 && request.lineNumber <= lastLine) || line.implausible) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        }
        const bool sameBand = state == State::kPage && pageEntry != nullptr && lastLine >= 0 && request.lineNumber >= 0 &&
                              request.lineNumber / pageEntry->linesPerBand == lastLine / pageEntry->linesPerBand;
        const bool mayNotFit = sameBand && (line.wide || wideLineInBand);
        OutputContext* nullHandle;
        OutputContext** handleArgument = HandleArgument(null, nullHandle);
        const int16_t status = Checked("OutputProduceThree", predicted, std::move(line.before), listArgument, &sentinel,
                                       [&] { return OutputProduceThree(handleArgument, lineArgument, listArgument); },
                                       mayNotFit);
        if (status != OUTPUT_STATUS_OK) return false;
        TakeChunks(list, &sentinel);
        state = State::kPending;
        afterCompletion = State::kPage;
        lastLine = request.lineNumber;
        wideLineInBand = (sameBand && wideLineInBand) || line.wide;
        return true;
    }

    bool Complete(NullArgument null) {
        int16_t predicted = OUTPUT_STATUS_OK;
        if (!Reaches(null)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (state != State::kPending) {
            predicted = OUTPUT_STATUS_OUT_OF_ORDER;
        }
        OutputContext* nullHandle;
        OutputContext** handleArgument = HandleArgument(null, nullHandle);
        const int16_t status =
            Checked("OutputCompleteThree", predicted, CallerBytes{}, nullptr, nullptr, [&] { return OutputCompleteThree(handleArgument); });
        if (status != OUTPUT_STATUS_OK) return false;
        if (afterCompletion == State::kFinished || (afterCompletion == State::kReady && !formFeedTable)) pageBuffers = false;
        state = afterCompletion;
        pendingList = nullptr;
        return true;
    }

    // A page end: flush or form feed. `orderRefusal` is the call order's
    // verdict on it (0 when it may run), `after` the state its completion
    // leaves.
    template <typename Call>
    bool PageEnd(const char* name, NullArgument null, int16_t orderRefusal, State after, Call call) {
        ChunkList sentinel{};
        ChunkList* list = &sentinel;
        ChunkList** listArgument = null == kNullFirst ? nullptr : &list;
        int16_t predicted = OUTPUT_STATUS_OK;
        if (!Reaches(null)) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        } else if (orderRefusal != OUTPUT_STATUS_OK) {
            predicted = orderRefusal;
        } else if (listArgument == nullptr) {
            predicted = OUTPUT_STATUS_BAD_ARGUMENT;
        }
        OutputContext* nullHandle;
        OutputContext** handleArgument = HandleArgument(null, nullHandle);
        const int16_t status = Checked(name, predicted, CallerBytes{}, listArgument, &sentinel,
                                       [&] { return call(handleArgument, listArgument); });
        if (status != OUTPUT_STATUS_OK) return false;
        TakeChunks(list, &sentinel);
        state = State::kPending;
        afterCompletion = after;
        return true;
    }

    bool Flush(NullArgument null) {
        const bool inOrder = state == (formFeedTable ? State::kReady : State::kPage);
        return PageEnd("OutputFlushThree", null, inOrder ? OUTPUT_STATUS_OK : OUTPUT_STATUS_OUT_OF_ORDER,
                       formFeedTable ? State::kFinished : State::kReady,
                       [](OutputContext** context, ChunkList** out) { return OutputFlushThree(context, out); });
    }

    bool FormFeed(NullArgument null, int32_t pageLines) {
        const int16_t order = !formFeedTable            ? OUTPUT_STATUS_NOT_IN_TABLE
                              : state != State::kPage ? OUTPUT_STATUS_OUT_OF_ORDER
                                                      : OUTPUT_STATUS_OK;
        return PageEnd("OutputFormFeedThree", null, order, State::kReady, [&](OutputContext** context, ChunkList** out) {
            return OutputFormFeedThree(context, out, pageLines);
        });
    }

    void OlderName(unsigned which) {
        int16_t (*const older[6])(void) = {&OutputInit, &OutputProduce, &OutputProduceTwo,
                                           &OutputComplete, &OutputFlush, &OutputFormFeed};
        Checked("an older name", OUTPUT_STATUS_BAD_ARGUMENT, CallerBytes{}, nullptr, nullptr, older[which % 6]);
    }

    // OutputClose: the job is over. Nothing of it stays allocated, and what
    // it sent is a sound stream.
    void Close(NullArgument null) {
        if (null == kNullHandleAddress || null == kNullHandle || !HasContext()) {
            // Closing nothing: a null address or a null handle changes nothing.
            OutputContext* nullHandle;
            OutputContext** handleArgument = HandleArgument(null == kNullHandleAddress ? null : kNullHandle, nullHandle);
            const bool hadContext = HasContext();
            test::ContextSnapshot before;
            if (hadContext) before = test::Snapshot(*handle);
            OutputClose(handleArgument);
            Require(!hadContext || test::Snapshot(*handle) == before, "OutputClose of a null handle changed the job");
            return;
        }
        OutputClose(&handle);
        handle = nullptr;
        state = State::kClosed;
        pendingList = nullptr;
        Require(hooks::LiveAllocations() == liveBeforeOpen, "memory of the job is still allocated after OutputClose");
        const decoder::StreamDecode decoded = decoder::DecodeStream(current.stream.data(), current.stream.size(), current.pageStarts);
        RequireThat(decoded.ok, [&] { return "the job's stream does not decode: " + decoded.error; });
        sent.push_back(std::move(current));
        current = SentJob{};
    }

    void Page() {
        std::minstd_rand random = SeededGenerator(in.U32());
        const unsigned lines = in.U8();
        InitPart(kNoNull, settings);
        for (unsigned n = 0; n < lines; ++n) {
            if (Produce(kNoNull, GenerateLine(random))) Complete(kNoNull);
        }
        const bool ended = formFeedTable ? FormFeed(kNoNull, Wrapped(int64_t{NextLine()} + static_cast<uint32_t>(random()) % 16))
                                         : Flush(kNoNull);
        if (ended) Complete(kNoNull);
    }

    void ArmFailure() {
        const long index = in.U16();
        const bool forever = (in.U8() & 1) != 0;
        if (!allocationFailures) return;
        failing = true;
        failAt = index;
        failForever = forever;
        hooks::FailAllocation(failAt, failForever);
    }

    void StopFailing() {
        failing = false;
        hooks::StopFailingAllocations();
    }

    void Step() {
        const uint8_t byte = in.U8();
        const auto op = static_cast<Op>((byte & 0x0F) % kOpCount);
        const auto null = static_cast<NullArgument>((byte >> 4) <= kNullSecond ? byte >> 4 : kNoNull);
        switch (op) {
            case kOpen: Open(null); break;
            case kInitTwo: InitTwo(null); break;
            case kInitPart: InitPart(null, ReadSettings()); break;
            case kProduce: Produce(null, ReadLine()); break;
            case kComplete: Complete(null); break;
            case kFlush: Flush(null); break;
            case kFormFeed: FormFeed(null, ReadPageLines()); break;
            case kClose: Close(null); break;
            case kOlderName: OlderName(in.U8()); break;
            case kPage: Page(); break;
            case kArmFailure: ArmFailure(); break;
            case kStopFailing: StopFailing(); break;
            default: break;
        }
    }

    void Run() {
        hooks::FailAllocation(-1);  // counting from 0, nothing failing
        if (allocationFailures) ArmFailure();
        settings = ReadSettings();
        Open(kNoNull);
        while (!in.empty()) Step();
        if (HasContext()) Close(kNoNull);
        hooks::StopFailingAllocations();
    }
};

}  // namespace

std::vector<SentJob> RunJobInput(const uint8_t* data, std::size_t size, bool allocationFailures) {
    InputReader input(data, size);
    Job job(input, allocationFailures);
    job.Run();
    return std::move(job.sent);
}

int FuzzEntryPoints(const uint8_t* data, std::size_t size) {
    RunJobInput(data, size, false);
    return 0;
}

int FuzzAllocationFailures(const uint8_t* data, std::size_t size) {
    RunJobInput(data, size, true);
    return 0;
}

}  // namespace inkband::fuzz
