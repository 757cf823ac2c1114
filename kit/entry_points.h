// The module's fourteen exported names as a table of function pointers, so
// that one job driver serves a program linked with the library and one that
// loads the DLL at run time.
#pragma once

#include <cstdint>

#include "inkband/output.h"

namespace inkband::kit {

struct EntryPoints {
    int16_t (*open)(OutputContext** handle);
    int16_t (*initTwo)(OutputContext** handle, const JobSettings* settings, int16_t settingsSize);
    int16_t (*initPart)(OutputContext** handle, const JobSettings* settings);
    int16_t (*produceThree)(OutputContext** handle, const RasterLine* line, ChunkList** chunks);
    int16_t (*completeThree)(OutputContext** handle);
    int16_t (*flushThree)(OutputContext** handle, ChunkList** chunks);
    int16_t (*formFeedThree)(OutputContext** handle, ChunkList** chunks, int32_t pageLines);
    void (*close)(OutputContext** handle);
    // OutputComplete, OutputFlush, OutputFormFeed, OutputInit, OutputProduce,
    // OutputProduceTwo: they take nothing and refuse with -128.
    int16_t (*olderNames[6])(void);
};

// The fourteen exported names with their ordinals, in ordinal order, which
// is the alphabetical order of the names.
struct ExportName {
    const char* name;
    int ordinal;
};
inline constexpr ExportName kExportNames[14] = {
    {"OutputClose", 1},         {"OutputComplete", 2},  {"OutputCompleteThree", 3}, {"OutputFlush", 4},
    {"OutputFlushThree", 5},    {"OutputFormFeed", 6},  {"OutputFormFeedThree", 7}, {"OutputInit", 8},
    {"OutputInitPart", 9},      {"OutputInitTwo", 10},  {"OutputOpen", 11},         {"OutputProduce", 12},
    {"OutputProduceThree", 13}, {"OutputProduceTwo", 14},
};

// The entry points of the module this program is linked with.
inline EntryPoints LinkedEntryPoints() {
    EntryPoints entry{};
    entry.open = &OutputOpen;
    entry.initTwo = &OutputInitTwo;
    entry.initPart = &OutputInitPart;
    entry.produceThree = &OutputProduceThree;
    entry.completeThree = &OutputCompleteThree;
    entry.flushThree = &OutputFlushThree;
    entry.formFeedThree = &OutputFormFeedThree;
    entry.close = &OutputClose;
    entry.olderNames[0] = &OutputComplete;
    entry.olderNames[1] = &OutputFlush;
    entry.olderNames[2] = &OutputFormFeed;
    entry.olderNames[3] = &OutputInit;
    entry.olderNames[4] = &OutputProduce;
    entry.olderNames[5] = &OutputProduceTwo;
    return entry;
}

}  // namespace inkband::kit
