// The model of a job's call order, as the public header states it: the
// state the context is in, what the job has set up so far, and from that the
// status each call must return and the state its success leaves. The checks
// hold every call against these predictions.
#pragma once

#include <cstdint>

#include "inkband/output.h"
#include "job_input.h"
#include "kit/mode_catalog.h"
#include "kit/settings.h"
#include "line_request.h"

namespace inkband::fuzz {

// The call-order states of the public header; kClosed: no context.
enum class State { kClosed, kOpened, kReady, kPage, kPending, kFinished };

struct CallOrder {
    State state = State::kClosed;
    State afterCompletion = State::kPage;  // what completing the pending chunks leaves
    bool settingsCheckOver = false;
    bool formFeedTable = false;  // a form-feed job, or a refused record switched to one
    bool pageBuffers = false;    // the page buffers exist
    kit::ModeChoice firstChoice{};  // a form-feed job's first page: its mode and
    int16_t bufferWidth = 0;         // width, which later pages may not exceed
    const kit::CatalogEntry* pageEntry = nullptr;
    int16_t pageWidth = 0;
    int32_t lastLine = -1;        // last line accepted on the page, -1 before any
    bool wideLineInBand = false;  // the band of lastLine holds a wide line
    // The job's settings: those the input began with, then those the
    // settings check accepted.
    JobSettings settings = kit::MakeSettings(kit::ModeCatalog()[0].choice, 64, 0);
};

// A line count computed in 64 bits, as 32-bit arithmetic leaves it.
inline int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

inline bool FormFeedFlag(const JobSettings& settings) {
    return kit::GetField(settings, OUTPUT_SETTINGS_FORM_FEED_FLAG) == 1;
}

// --------------------------------------------------------------- the page

inline bool HasContext(const CallOrder& order) { return order.state != State::kClosed; }

// The line after the last one, as a caller counting in 32 bits has it.
int32_t NextLine(const CallOrder& order);

// The width that "the page width" means for a line now.
int16_t LineWidth(const CallOrder& order);

// The plane lines the module reads: the page's input planes, or all five
// when no page is set up (the module reads none then).
int LinePlanes(const CallOrder& order);

// The formats a line is built against now: the page's, or when no page is
// set up 1-bit planes of two levels.
LineFormat LineFormatOf(const CallOrder& order);

// Whether line `lineNumber` falls in the band of the page's last line.
bool SameBand(const CallOrder& order, int32_t lineNumber);

// ------------------------------------------------------------ predictions

// Whether a call with `null` reaches the job's context.
bool Reaches(const CallOrder& order, NullArgument null);

struct InitTwoVerdict {
    int16_t status;
    bool switched;  // the record makes the job a form-feed job even if refused
};
// OutputInitTwo with a record of `size` bytes (`given`: not a null pointer).
InitTwoVerdict PredictInitTwo(const CallOrder& order, NullArgument null, bool given, int16_t size,
                              const JobSettings& record);

int16_t PredictInitPart(const CallOrder& order, NullArgument null, bool given, const JobSettings& record);

// OutputProduceThree; `given`: neither the line nor the list pointer is
// null; `implausible`: a plane's counts the module must refuse.
int16_t PredictProduce(const CallOrder& order, NullArgument null, bool given, int32_t lineNumber, bool implausible);

int16_t PredictComplete(const CallOrder& order, NullArgument null);

// A page end (flush or form feed): `orderRefusal` is the call order's
// verdict on it (0 when it may run), `given`: the list pointer is not null.
int16_t PredictPageEnd(const CallOrder& order, NullArgument null, int16_t orderRefusal, bool given);

// The call order's verdict on a flush and on a form feed, and the state a
// flush's completion leaves.
int16_t FlushOrder(const CallOrder& order);
State AfterFlush(const CallOrder& order);
int16_t FormFeedOrder(const CallOrder& order);

// ------------------------------------------------------------ transitions

void Opened(CallOrder& order);
// A refused OutputInitTwo whose record asked for a form-feed job.
void SwitchedToFormFeed(CallOrder& order);
void SettingsAccepted(CallOrder& order, const JobSettings& record);
void PageSetUp(CallOrder& order, const kit::CatalogEntry* entry, const kit::ModeChoice& choice, int16_t width);
// A producing call handed out chunks; completing them leaves `after`.
void ChunksPending(CallOrder& order, State after);
void LineTaken(CallOrder& order, int32_t lineNumber, bool sameBand, bool wide);
void Completed(CallOrder& order);
void Closed(CallOrder& order);

}  // namespace inkband::fuzz
