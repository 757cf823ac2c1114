// Reading a call's arguments from the fuzz input (job_input.h has the
// format): settings records, their sizes, page lengths, line numbers and
// lines plane by plane, each choice made against where the job stands
// (its settings, its page, its last line). And the lines of a kPage page,
// made from a seed instead.
#pragma once

#include <cstdint>
#include <random>

#include "call_order.h"
#include "fuzz_input.h"
#include "inkband/output.h"
#include "line_request.h"

namespace inkband::fuzz {

// Settings choice.
JobSettings ReadSettings(InputReader& in, const CallOrder& order);
// Size choice: the settings size OutputInitTwo is given.
int16_t ReadSettingsSize(InputReader& in);
// Page-lines choice: OutputFormFeedThree's page length.
int32_t ReadPageLines(InputReader& in, const CallOrder& order);
// Line choice: the line number, then a plane choice per plane line the
// module reads.
LineRequest ReadLine(InputReader& in, const CallOrder& order);

// A line of a kPage page: mostly the next line, planes of the page's
// width with pixels of their levels, some null, some with blank edges.
LineRequest GenerateLine(std::minstd_rand& random, const CallOrder& order);

}  // namespace inkband::fuzz
