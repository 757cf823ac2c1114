#include "inkband-printer-app/vendor_labels.h"

namespace inkband::app {

namespace {

// The English labels: each option, then each of its values as
// OPTION.VALUE. Kept for as long as the system lives.
constexpr const char* kEnglishLabels =
    "\"inkband-halftone\" = \"Halftone\";\n"
    "\"inkband-halftone.diffusion\" = \"Error diffusion\";\n"
    "\"inkband-halftone.dither\" = \"Ordered dither\";\n"
    "\"inkband-form-feed\" = \"Form feed\";\n";

constexpr const char* kLabelsPath = "/inkband-labels-en.strings";

}  // namespace

void AddVendorLabels(pappl_system_t* system) {
    papplSystemAddStringsData(system, kLabelsPath, "en", kEnglishLabels);
    papplSystemRemoveResource(system, kLabelsPath);
}

}  // namespace inkband::app
