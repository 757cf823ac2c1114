/* A program of another project, built against an installed inkband: one
 * standard job of one page and one line in entry D (the K plane, 1 bit a
 * pixel, 8 lines a band). Prints the stream's length and exits 0 when every
 * call went as the header says. */
#include <inkband/output.h>

#include <stdio.h>
#include <string.h>

static void SetField(JobSettings *settings, int offset, int value) {
    settings->bytes[offset] = (unsigned char)(value & 0xFF);
    settings->bytes[offset + 1] = (unsigned char)((value >> 8) & 0xFF);
}

static size_t Send(const ChunkList *list, unsigned char *stream, size_t length) {
    for (int i = 0; i < list->count; ++i) {
        memcpy(stream + length, list->chunks[i].data, list->chunks[i].length);
        length += list->chunks[i].length;
    }
    return length;
}

int main(void) {
    static const unsigned char header[12] = {0x1B, 0x28, 0x49, 0x01, 0x00, 0x01, 0x1B, 0x28, 0x4A, 0x01, 0x00, 0x08};
    unsigned char stream[4096];
    size_t length = 0;
    JobSettings settings;
    memset(&settings, 0, sizeof settings);
    SetField(&settings, OUTPUT_SETTINGS_OPTION_A, 1);
    SetField(&settings, OUTPUT_SETTINGS_GRADE_CODE, 15);
    SetField(&settings, OUTPUT_SETTINGS_OPTION_B, 1);
    SetField(&settings, OUTPUT_SETTINGS_LINE_WIDTH, 64);

    unsigned char pixels[8] = {0xF0, 0, 0, 0, 0, 0, 0, 0x0F};
    RasterLine line;
    memset(&line, 0, sizeof line);
    line.planes[0].data = pixels;
    line.planes[0].pixelCount = 64;

    OutputContext *job = NULL;
    ChunkList *list = NULL;
    int ok = OutputOpen(&job) == OUTPUT_STATUS_OPENED &&
             OutputInitTwo(&job, &settings, OUTPUT_SETTINGS_SIZE) == OUTPUT_STATUS_OK &&
             OutputInitPart(&job, &settings) == OUTPUT_STATUS_OK &&
             OutputProduceThree(&job, &line, &list) == OUTPUT_STATUS_OK;
    if (ok) {
        length = Send(list, stream, length);
        ok = OutputCompleteThree(&job) == OUTPUT_STATUS_OK && OutputFlushThree(&job, &list) == OUTPUT_STATUS_OK;
    }
    if (ok) {
        length = Send(list, stream, length);
        ok = OutputCompleteThree(&job) == OUTPUT_STATUS_OK;
    }
    OutputClose(&job);
    if (!ok || length <= sizeof header || memcmp(stream, header, sizeof header) != 0) {
        printf("the job failed\n");
        return 1;
    }
    printf("a job of %zu bytes\n", length);
    return 0;
}
