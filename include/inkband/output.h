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
 * Call order. A context is always in one of these states; each entry point
 * below names the state it needs and the one it leaves. A call made in
 * another state is refused with OUTPUT_STATUS_OUT_OF_ORDER (-256) and
 * changes nothing.
 *   OPENED    after OutputOpen: waits for OutputInitTwo
 *   READY     the settings are accepted and no page is open: after
 *             OutputInitTwo, and after the completion of a page end
 *   PAGE      a page is set up and takes lines
 *   PENDING   a producing call (OutputProduceThree, OutputFlushThree,
 *             OutputFormFeedThree) has handed out chunks; only
 *             OutputCompleteThree (or OutputClose) is accepted
 *   FINISHED  a form-feed job's final flush is completed; only OutputClose
 *
 * Every entry point but OutputOpen and OutputClose takes the address of the
 * caller's handle variable first; a null address or a null handle gives
 * OUTPUT_STATUS_BAD_ARGUMENT (-128). A call that is refused changes nothing:
 * neither the job nor the caller's bytes. One context is used by one thread at a time; separate contexts
 * may be used from separate threads. This header is plain C and C++.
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
    /* The call has no place in this job at all: OutputFormFeedThree in a
       standard job, or OutputInitTwo once the settings check is over. */
    OUTPUT_STATUS_NOT_IN_TABLE = -1,
    /* A null handle or argument, settings the module cannot run, a line it
       cannot take; every call of an older name. */
    OUTPUT_STATUS_BAD_ARGUMENT = -128,
    /* The call belongs to this kind of job but not to the current state of
       the call order. */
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
 * A line that OutputProduceThree takes may have the bytes of its planes
 * rewritten in place (3-level packing, ten-plane edge masking); a line it
 * refuses keeps them as they were. The pointer is not kept.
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
 * Needs: nothing. Leaves: OPENED.
 *   OUTPUT_STATUS_OPENED (512)        the context is open
 *   OUTPUT_STATUS_OPEN_FAILED (-32256) handle is null, or memory ran out;
 *                                     *handle is then null (when it can be
 *                                     written) and nothing stays allocated
 */
int16_t OutputOpen(OutputContext **handle);

/*
 * OutputInitTwo: checks the job's settings record (settingsSize bytes, which
 * must be OUTPUT_SETTINGS_SIZE) once per job and chooses the job's kind from
 * its formFeedFlag.
 * Needs: OPENED. Leaves: READY.
 *   0      the settings select a mode: a standard job, or with formFeedFlag
 *          1 a form-feed job
 *   -128   null handle, context or settings; a size other than 436;
 *          settings that select no mode. A record of at least 28 bytes with
 *          formFeedFlag 1 has already made the job a form-feed job, and that
 *          stays: such a job accepts no further OutputInitTwo (-1). After
 *          any other refusal the call may be made again.
 *   -1     the settings check is over (accepted, or refused after the
 *          switch to a form-feed job)
 */
int16_t OutputInitTwo(OutputContext **handle, const JobSettings *settings,
                      int16_t settingsSize);

/*
 * OutputInitPart: sets up one page from the settings (mode and lineWidth):
 * its planes, bit depths and buffers. In a form-feed job the first page
 * allocates the buffers and later pages reuse them.
 * Needs: READY. Leaves: PAGE.
 *   0      the page is set up
 *   -128   null handle, context or settings; settings that select no mode;
 *          a formFeedFlag other than the job's; a negative lineWidth; on a
 *          later page of a form-feed job, another mode or a lineWidth larger
 *          than the first page's
 *   -108   memory ran out; nothing is kept and the call may be retried
 *   -256   out of order
 */
int16_t OutputInitPart(OutputContext **handle, const JobSettings *settings);

/*
 * OutputProduceThree: takes one raster line of the page and returns in
 * *chunks the commands that are ready to send. The list and its bytes stay
 * valid until the next OutputCompleteThree or OutputClose. The module reads
 * the line's plane bytes only during the call; when it takes the line it may
 * rewrite them in place (3-level packing, ten-plane edge masking).
 * Needs: PAGE. Leaves: PENDING.
 *   0      the line is taken; *chunks holds zero or more chunks
 *   -128   null handle, context, line or chunks; a negative lineNumber, or
 *          one not above the page's last accepted line; a plane line with a
 *          negative count or blank counts that exceed its pixelCount; in a
 *          ten-plane mode a plane wider than the page's lineWidth; a line
 *          whose coded planes could not fit the band's buffer (62,464 bytes
 *          per plane and band, judged by the worst case for the line's
 *          counts). *chunks is not written.
 *          Line width: whatever its pixels, a line always fits when each of
 *          its planes has at most 7,740 pixels at 4 bits (in a ten-plane
 *          mode, per input plane), 15,480 at 2 bits, 19,350 in a 3-level
 *          plane that is packed five pixels to a byte, or 30,960 at 1 bit,
 *          in modes of 16 lines a band; in modes of 8 lines a band (1-bit
 *          planes only) every line up to 32,767 pixels fits. Past those
 *          widths a line fits while the band's coded lines do, so a line
 *          that compresses well goes through and a noisy one may not.
 *   -108   memory ran out; nothing changed, the caller's bytes included,
 *          and the call may be retried
 *   -256   out of order
 */
int16_t OutputProduceThree(OutputContext **handle, const RasterLine *line,
                           ChunkList **chunks);

/*
 * OutputCompleteThree: acknowledges the chunks of the previous producing
 * call; their memory is reused afterwards. After a standard job's flush it
 * releases the page's buffers.
 * Needs: PENDING. Leaves: PAGE after a line, READY after a standard job's
 * flush or a form feed, FINISHED after a form-feed job's flush.
 *   0      done; completion itself cannot fail
 *   -128   null handle or context
 *   -256   out of order
 */
int16_t OutputCompleteThree(OutputContext **handle);

/*
 * OutputFlushThree: ends the page of a standard job, returning in *chunks
 * its last band (after a job header when no line of the page was sent); or
 * ends a form-feed job, with an empty list once pages were set up, else a
 * job header and a form feed byte. Chunks as for OutputProduceThree.
 * Needs: PAGE in a standard job, READY in a form-feed job. Leaves: PENDING.
 *   0      done
 *   -128   null handle, context or chunks
 *   -108   memory ran out; nothing changed, the call may be retried
 *   -256   out of order
 */
int16_t OutputFlushThree(OutputContext **handle, ChunkList **chunks);

/*
 * OutputFormFeedThree: ends a page of a form-feed job whose length is
 * pageLines raster lines, returning in *chunks a job header and the page's
 * last band when that band lies wholly within the page. Chunks as for
 * OutputProduceThree.
 * Needs: PAGE of a form-feed job. Leaves: PENDING.
 *   0      done
 *   -1     a standard job, in any state
 *   -128   null handle, context or chunks
 *   -108   memory ran out; nothing changed, the call may be retried
 *   -256   out of order
 */
int16_t OutputFormFeedThree(OutputContext **handle, ChunkList **chunks,
                            int32_t pageLines);

/*
 * OutputClose: releases the context and everything it owns, in any state.
 * Does nothing for a null handle address or a null handle. *handle keeps
 * the old address; do not use it afterwards, nor any chunk it handed out.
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
