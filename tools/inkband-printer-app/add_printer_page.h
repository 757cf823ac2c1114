// The web page that adds a printer: its name, one of the fourteen drivers,
// and the device URI typed in (usb://..., socket://HOST, file:///FOLDER).
// It stands in for PAPPL's own page, which lists the devices it finds
// (SNMP broadcasts on the network) and aborts PAPPL 1.3 without avahi.
// Administration: PAPPL's authorization, as on its other settings pages.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

bool ServeAddPrinterPage(pappl_client_t* client, void* context);

}  // namespace inkband::app
