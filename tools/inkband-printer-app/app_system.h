// The printer application's system, made from the server's options
// (-o NAME=VALUE):
//   state-directory=DIR   the spool folder, the log and the state file, all
//                         private to the user the application runs as
//                         (default $XDG_STATE_HOME/inkband-printer-app, else
//                         ~/.local/state/inkband-printer-app)
//   server-port=N         the IPP and web port (default: PAPPL's, 8000 plus
//                         the user's id modulo 1000)
//   listen-hostname=HOST  where it listens: localhost (default, loopback
//                         only), an address or name of the machine, or * for
//                         every address; anything but loopback needs
//                         auth-service
//   auth-service=SERVICE  the PAM service that TCP clients authenticate
//                         against to administer; printing asks for
//                         nothing (admin_access.h), nor does the local
//                         socket
//   admin-group=GROUP     who may administer, once authenticated
//   tls=off               plain HTTP only (default: TLS as well)
//   log-level=LEVEL       debug, info (default), warn, error, fatal
//   log-file=FILE         default the state folder's; - for standard error
//   max-document-mib=N    the document size limit (document_limit.h)
// It serves the fourteen drivers, the PDF and PostScript filter, its own
// page for adding a printer (PAPPL's lists devices, which this application
// never does) and PAPPL's other web pages; printers and their defaults are
// kept in the state file.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

inline constexpr const char* kAppName = "inkband-printer-app";

// PAPPL's system callback for the main loop; null (with a message on
// standard error) when the options are wrong or a folder cannot be made.
pappl_system_t* MakeSystem(int optionCount, cups_option_t* options, void* context);

// The usage text of the program.
void ShowUsage(void* context);

}  // namespace inkband::app
