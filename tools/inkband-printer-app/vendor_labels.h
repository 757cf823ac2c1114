// The labels of the vendor options on the printing defaults page
// ("Halftone: Error diffusion" rather than "inkband-halftone: diffusion").
// PAPPL 1.3.1 looks labels up in its localizations, which take strings
// only from a strings resource; but while a strings resource is served,
// each Get-Printer-Attributes appends printer-strings-languages-supported
// to the printer's own attributes again, so that later answers carry it
// twice, which IPP clients and the peer suites reject. The labels are
// therefore added as a resource and the resource removed at once: its
// strings stay in PAPPL's English localization, for the web page, and no
// strings file is offered to IPP clients, which show the options' names.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// Before the system runs.
void AddVendorLabels(pappl_system_t* system);

}  // namespace inkband::app
