// The module's fourteen exported names as a table of function pointers, so
// that one job driver serves a program linked with the library and one that
// loads the DLL at run time.
#pragma once

#include <cstdint>
#include <type_traits>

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

// The entry points of a module loaded at run time: `lookup(name)` gives the
// address of an exported name as a void (*)(void), or null. False when a
// name of kExportNames is missing.
template <typename Lookup>
bool ResolveEntryPoints(Lookup&& lookup, EntryPoints& entry) {
    using Address = void (*)(void);
    Address address[14];
    for (int i = 0; i < 14; ++i) {
        address[i] = lookup(kExportNames[i].name);
        if (address[i] == nullptr) return false;
    }
    const auto as = [](Address from, auto& field) { field = reinterpret_cast<std::remove_reference_t<decltype(field)>>(from); };
    // By ordinal, from 1: kExportNames' order.
    as(address[0], entry.close);
    as(address[1], entry.olderNames[0]);
    as(address[2], entry.completeThree);
    as(address[3], entry.olderNames[1]);
    as(address[4], entry.flushThree);
    as(address[5], entry.olderNames[2]);
    as(address[6], entry.formFeedThree);
    as(address[7], entry.olderNames[3]);
    as(address[8], entry.initPart);
    as(address[9], entry.initTwo);
    as(address[10], entry.open);
    as(address[11], entry.olderNames[4]);
    as(address[12], entry.produceThree);
    as(address[13], entry.olderNames[5]);
    return true;
}

}  // namespace inkband::kit
