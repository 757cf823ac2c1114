// inkband-printer-app: an IPP Everywhere printer application on PAPPL for
// the inkband printers. Any client prints to it without a driver (the
// print dialogs of Linux, macOS and Windows, lp, phones), finding it by
// DNS-SD where avahi runs: PWG and Apple raster, PNG and JPEG as PAPPL
// gives them, PDF and PostScript rendered by Ghostscript, and the printer's
// own stream as it is. Each printer has one of fourteen drivers, one per
// mode entry, and prints through the print path's job to its device. The
// sub-commands are PAPPL's (server, add, printers, jobs, cancel, shutdown,
// ...); the others reach a running server over its local socket.
#include <pappl/pappl.h>

#include <cstdio>
#include <cstring>

#include "inkband-printer-app/app_system.h"
#include "inkband-printer-app/printer_drivers.h"

int main(int argc, char** argv) {
    using namespace inkband::app;
    // Devices are never listed: without avahi-daemon PAPPL 1.3's device
    // search ends the whole server, and it sends SNMP broadcasts.
    if (argc > 1 && std::strcmp(argv[1], "devices") == 0) {
        std::fprintf(stderr,
                     "inkband-printer-app: devices are not listed; give a printer's device URI to add "
                     "(usb://..., socket://host, file:///folder)\n");
        return 2;
    }
    std::vector<pappl_pr_driver_t>& drivers = Drivers();
    return papplMainloop(argc, argv, INKBAND_VERSION, "inkband-printer-app", static_cast<int>(drivers.size()),
                         drivers.data(), nullptr, DriverCallback, nullptr, nullptr, MakeSystem, ShowUsage, nullptr);
}
