// PAPPL's raster callbacks, one for one on the print path's push-style job
// (printpath/job/print_job.h), and the raw stream's pass-through:
//   start-job   the job's request (job_request.h) and a module context,
//               one per job, its stream to a DeviceSink;
//   start-page  the page checked against what the printer declared and
//               against the entry's lines, and refused with a message and
//               document-unprintable-error before anything reaches the
//               device; the format from the page's own raster header;
//   write-line  each line as it comes; a cancelled job stops the print job
//               before its next module call, so the stream ends on a whole
//               command;
//   end-page    the page's end; the job's first failure, latched by the
//               print job, is returned here, since PAPPL goes on after a
//               failed line of a raster document;
//   end-job     the job's end and its context closed, also for a job PAPPL
//               aborts before its page has ended.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

bool StartRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);
bool StartRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool WriteRasterLine(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned y,
                     const unsigned char* line);
bool EndRasterPage(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device, unsigned page);
bool EndRasterJob(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

// A document in the printer's own stream format (application/vnd.inkband,
// as inkband-print writes it), sent to the device as it is.
bool PrintRawFile(pappl_job_t* job, pappl_pr_options_t* options, pappl_device_t* device);

}  // namespace inkband::app
