/*
 * inkband: raster output module of an inkjet printer driver.
 *
 * A driver core opens one output context per print job, has the module check
 * the job's settings, and then hands it each page one raster line at a time.
 * The module turns the lines into the printer's command stream and hands it
 * back as (pointer, length) chunks that point into buffers the module owns.
 *
 * A standard job:
 *   OutputOpen, OutputInitTwo,
 *   per page: OutputInitPart, (OutputProduceThree, OutputCompleteThree)...,
 *             OutputFlushThree, OutputCompleteThree,
 *   OutputClose.
 * A form-feed job (settings field formFeedFlag = 1):
 *   OutputOpen, OutputInitTwo,
 *   per page: OutputInitPart, (OutputProduceThree, OutputCompleteThree)...,
 *             OutputFormFeedThree, OutputCompleteThree,
 *   OutputFlushThree, OutputCompleteThree, OutputClose.
 *
 * Every entry point but OutputOpen and OutputClose takes the address of the
 * caller's handle variable first. A call that is refused changes nothing.
 * One context is used by one thread at a time; separate contexts may be used
 * from separate threads. This header is plain C and C++.
 */
#ifndef INKBAND_OUTPUT_H
#define INKBAND_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Status codes (signed 16-bit results of the entry points)                  */
/* ======================================================================== */

enum {
    /* OutputOpen succeeded. */
    OUTPUT_STATUS_OPENED = 512,
    /* Every other entry point succeeded. */
    OUTPUT_STATUS_OK = 0,
    /* The operation has no place in the job's call-order table, the context
       has no call-order record, or OutputInitTwo was called after the
       settings check closed. */
    OUTPUT_STATUS_NOT_IN_TABLE = -1,
    /* Bad argument or unsupported request; every call of an older name. */
    OUTPUT_STATUS_BAD_ARGUMENT = -128,
    /* The operation is known to the job's table but not allowed now. */
    OUTPUT_STATUS_OUT_OF_ORDER = -256,
    /* A block or buffer could not be allocated. The call changed nothing
       and may be retried. */
    OUTPUT_STATUS_NO_MEMORY = -108,
    /* OutputOpen failed: null handle address or no memory. */
    OUTPUT_STATUS_OPEN_FAILED = -32256
};

/* ======================================================================== */
/* Records                                                                   */
/* ======================================================================== */

/* The output context: opaque to the caller. */
typedef struct OutputContext OutputContext;

/*
 * JobSettings: the caller's 436-byte settings record. The module reads only
 * the little-endian 16-bit fields at the offsets below; every other byte is
 * the caller's.
 */
enum {
    OUTPUT_SETTINGS_SIZE = 436,
    OUTPUT_SETTINGS_GROUP_CODE = 2,       /* one of 18 group codes */
    OUTPUT_SETTINGS_OPTION_A = 16,        /* 0 or 1 */
    OUTPUT_SETTINGS_FORM_FEED_FLAG = 26,  /* 1: form-feed job */
    OUTPUT_SETTINGS_GRADE_CODE = 94,      /* 0, 5, 10 or 15 */
    OUTPUT_SETTINGS_OPTION_B = 104,       /* must be 1 */
    OUTPUT_SETTINGS_OPTION_C = 106,       /* 0 or 1 */
    OUTPUT_SETTINGS_OPTION_D = 108,       /* 0 or 1 */
    OUTPUT_SETTINGS_LINE_WIDTH = 128      /* pixels per line, 0 to 32767 */
};

typedef struct JobSettings {
    unsigned char bytes[OUTPUT_SETTINGS_SIZE];
} JobSettings;

/*
 * PlaneLine: one plane of a raster line (16 bytes). A plane with shift s
 * holds 1 << s pixels per byte at 8 >> s bits per pixel; the first pixel of
 * the line is in the most significant bits of byte 0. The pixels in
 * [leadingBlank, pixelCount - trailingBlank) may be non-zero. The plane is
 * blank when data is null or leadingBlank equals pixelCount.
 *
 * OutputProduceThree may rewrite the bytes of a plane in place (3-level
 * packing, ten-plane edge masking); it does not keep the pointer.
 */
typedef struct PlaneLine {
    unsigned char *data;   /* offset 0: pixel bytes, or null for blank */
    int16_t pixelCount;    /* offset 8: pixels in the line */
    int16_t leadingBlank;  /* offset 10: blank pixels at the start */
    int16_t trailingBlank; /* offset 12: blank pixels at the end */
    int16_t reserved;      /* offset 14: not read */
} PlaneLine;

/*
 * RasterLine: the line handed to OutputProduceThree. Only the first
 * inputPlaneCount plane lines (1, 4 or 5, from the job's mode) are read, so
 * the record may end after them.
 */
typedef struct RasterLine {
    int32_t lineNumber;    /* offset 0: line number on the page, from 0 */
    int32_t reserved;      /* offset 4: not read */
    PlaneLine planes[5];   /* offset 8 + 16 * i */
} RasterLine;

/* One piece of the printer stream: length bytes starting at data. */
typedef struct Chunk {
    const unsigned char *data; /* offset 0: start of a module-owned block */
    uint32_t length;           /* offset 8: byte count, below 65,536 */
    uint32_t reserved;         /* offset 12: zero */
} Chunk;

/* The chunks of one producing call, to be sent in array order. */
typedef struct ChunkList {
    int16_t count;             /* offset 0: number of valid chunks */
    unsigned char reserved[6]; /* offset 2: zero */
    const Chunk *chunks;       /* offset 8: the first chunk */
} ChunkList;

#ifdef __cplusplus
#define INKBAND_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define INKBAND_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
INKBAND_STATIC_ASSERT(sizeof(void *) == 8, "the interface is 64-bit");
INKBAND_STATIC_ASSERT(sizeof(JobSettings) == 436, "JobSettings size");
INKBAND_STATIC_ASSERT(offsetof(PlaneLine, data) == 0, "PlaneLine.data");
INKBAND_STATIC_ASSERT(offsetof(PlaneLine, pixelCount) == 8, "PlaneLine.pixelCount");
INKBAND_STATIC_ASSERT(offsetof(PlaneLine, leadingBlank) == 10, "PlaneLine.leadingBlank");
INKBAND_STATIC_ASSERT(offsetof(PlaneLine, trailingBlank) == 12, "PlaneLine.trailingBlank");
INKBAND_STATIC_ASSERT(sizeof(PlaneLine) == 16, "PlaneLine size");
INKBAND_STATIC_ASSERT(offsetof(RasterLine, lineNumber) == 0, "RasterLine.lineNumber");
INKBAND_STATIC_ASSERT(offsetof(RasterLine, planes) == 8, "RasterLine.planes");
INKBAND_STATIC_ASSERT(sizeof(RasterLine) == 88, "RasterLine size");
INKBAND_STATIC_ASSERT(offsetof(Chunk, data) == 0, "Chunk.data");
INKBAND_STATIC_ASSERT(offsetof(Chunk, length) == 8, "Chunk.length");
INKBAND_STATIC_ASSERT(sizeof(Chunk) == 16, "Chunk size");
INKBAND_STATIC_ASSERT(offsetof(ChunkList, count) == 0, "ChunkList.count");
INKBAND_STATIC_ASSERT(offsetof(ChunkList, chunks) == 8, "ChunkList.chunks");
INKBAND_STATIC_ASSERT(sizeof(ChunkList) == 16, "ChunkList size");
#undef INKBAND_STATIC_ASSERT

/* ======================================================================== */
/* Live entry points                                                         */
/* ======================================================================== */

/*
 * OutputOpen: creates an output context and stores its address in *handle.
 * Returns OUTPUT_STATUS_OPENED (512), or OUTPUT_STATUS_OPEN_FAILED (-32256)
 * for a null handle address or when memory runs out; then *handle is null
 * (when it can be written) and nothing stays allocated.
 */
int16_t OutputOpen(OutputContext **handle);

/*
 * OutputInitTwo: checks the job's settings once, right after OutputOpen.
 * settingsSize must be OUTPUT_SETTINGS_SIZE. A record with formFeedFlag 1
 * switches the job to form-feed mode first; that switch stays even when the
 * record is then refused, and the job accepts no further OutputInitTwo.
 * Returns 0; -128 for a null handle, context or settings, a wrong size, or
 * settings that select no mode; -1 when the settings check is closed;
 * -256 when out of order.
 */
int16_t OutputInitTwo(OutputContext **handle, const JobSettings *settings,
                      int16_t settingsSize);

/*
 * OutputInitPart: sets up one page from the settings (mode and lineWidth).
 * In a form-feed job the first page allocates the page's buffers and later
 * pages reuse them; those must select the same mode with a lineWidth no
 * larger than the first page's. Returns 0; -128 for a null handle, context
 * or settings, settings that select no mode, a formFeedFlag other than the
 * job's, a negative lineWidth, or a later form-feed page that does not fit
 * the kept buffers; -108 when memory runs out (nothing kept, retry allowed);
 * the call-order refusals (-256, -1).
 */
int16_t OutputInitPart(OutputContext **handle, const JobSettings *settings);

/*
 * OutputProduceThree: takes one raster line of the page and returns in
 * *chunks the commands that are ready to send. lineNumber must rise from
 * call to call within a page. The list and its bytes stay valid until the
 * next OutputCompleteThree, which must follow before any other call.
 */
int16_t OutputProduceThree(OutputContext **handle, const RasterLine *line,
                           ChunkList **chunks);

/*
 * OutputCompleteThree: acknowledges the chunks of the previous producing
 * call; their memory is reused afterwards. Returns 0, -128 for a null
 * handle or context, or the call-order refusals.
 */
int16_t OutputCompleteThree(OutputContext **handle);

/*
 * OutputFlushThree: ends the page of a standard job (sending its last band),
 * or ends a form-feed job. Returns its chunks in *chunks.
 */
int16_t OutputFlushThree(OutputContext **handle, ChunkList **chunks);

/*
 * OutputFormFeedThree: ends a page of a form-feed job whose length is
 * pageLines raster lines. Returns its chunks in *chunks; -1 in a standard
 * job.
 */
int16_t OutputFormFeedThree(OutputContext **handle, ChunkList **chunks,
                            int32_t pageLines);

/*
 * OutputClose: releases the context and everything it owns, in any state.
 * Does nothing for a null handle address or a null handle. *handle keeps
 * the old address; do not use it afterwards.
 */
void OutputClose(OutputContext **handle);

/* ======================================================================== */
/* Older names: they read no argument, change nothing and return -128        */
/* ======================================================================== */

int16_t OutputInit(void);
int16_t OutputProduce(void);
int16_t OutputProduceTwo(void);
int16_t OutputComplete(void);
int16_t OutputFlush(void);
int16_t OutputFormFeed(void);

#ifdef __cplusplus
}
#endif

#endif /* INKBAND_OUTPUT_H */
