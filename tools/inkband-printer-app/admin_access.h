// Who may do what over TCP once auth-service is set. PAPPL 1.3.1's own
// check would ask every TCP client for PAM credentials, print jobs
// included; this callback takes its place. Printing stays open, as on any
// shared printer: Print-Job, Validate-Job, Create-Job, Send-Document and
// Close-Job, Get-Printer-Attributes, Get-Jobs, Get-Job-Attributes, and
// Cancel-Job of one's own job (one's own: the job's user is the request's
// requesting-user-name). Everything else that PAPPL authorizes is
// administration: adding, deleting and changing printers and their
// defaults, system attributes, the web settings pages, and sending to,
// closing or cancelling someone else's job. Administration needs HTTP
// Basic credentials that the auth service's PAM stack accepts, and
// membership of the admin group when one is set (refused, 403, when the
// group is unknown). The local socket is PAPPL's and asks for nothing.
#pragma once

#include <pappl/pappl.h>

namespace inkband::app {

// Before the system runs, when it has an auth service.
void SetAdminAccess(pappl_system_t* system);

}  // namespace inkband::app
