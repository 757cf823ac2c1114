#include "stream/page_start.h"

#include "encode/line_record.h"
#include "setup/page_setup.h"

namespace inkband {

int16_t StartPage(OutputContext& context, const JobSettings& settings) noexcept {
    const int16_t status = SetUpPage(context, settings);
    if (status != OUTPUT_STATUS_OK) return status;
    // A later page of a form-feed job keeps the first page's blocks, shifts
    // and band height: the answer is the first page's again.
    context.speed.everyLineFits = EveryLineFits(context) ? 1 : 0;
    return status;
}

}  // namespace inkband
