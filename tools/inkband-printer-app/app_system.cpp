/*
 * Turns the server's -o options into a configured PAPPL system, or into null after a message on
 * standard error. MakeSystem leads: ReadOptions fills a ServerOptions, the listening host is
 * checked against the auth service, the private folders and the log are made, and the document
 * limit is set. Only then is the system created, so a refusal up to that point leaves no system to
 * delete. Listeners, drivers, filters and pages follow, and the saved state is loaded last but for
 * the save callback. The state path outlives the options because that callback needs it while the
 * server runs.
 */
#include "inkband-printer-app/app_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli/command_line.h"
#include "inkband-printer-app/add_printer_page.h"
#include "inkband-printer-app/admin_access.h"
#include "inkband-printer-app/document_filter.h"
#include "inkband-printer-app/document_limit.h"
#include "inkband-printer-app/printer_drivers.h"
#include "inkband-printer-app/vendor_labels.h"

namespace inkband::app {

namespace {

// The initial values hold for each option that is not given. Port 0 leaves the choice to PAPPL, an
// empty authService means no authentication, and an empty logFile is replaced at the end of
// ReadOptions.
struct ServerOptions {
    std::string stateFolder;
    int port = 0;
    std::string listen = "localhost";
    std::string authService;
    std::string adminGroup;
    bool tls = true;
    pappl_loglevel_t logLevel = PAPPL_LOGLEVEL_INFO;
    std::string logFile;
    uint64_t documentMiB = kDefaultDocumentLimitMiB;
};

// Where the state file lies, for the save callback.
std::string statePath;

// The result is always false, so a bool function can report and fail in one statement; MakeSystem
// uses it for the message alone and returns null itself.
bool Refuse(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kAppName, why.c_str());
    return false;
}

// A relative or missing XDG_STATE_HOME is passed over for HOME, and a relative or missing HOME for
// /tmp, so the result is always an absolute path, as PrivateFolder needs.
std::string DefaultStateFolder() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        return std::string(state) + "/" + kAppName;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/state/" + kAppName;
}

// A name given twice keeps its last value. The first bad value or unknown name ends the reading
// with the options half filled, so the caller must drop them on false.
bool ReadOptions(int count, cups_option_t* list, ServerOptions& options) {
    options.stateFolder = DefaultStateFolder();
    for (int i = 0; i < count; ++i) {
        const std::string name = list[i].name;
        const std::string value = list[i].value;
        int64_t number = 0;
        if (name == "state-directory") {
            if (value.empty() || value[0] != '/') return Refuse("state-directory=" + value + ": not an absolute path");
            options.stateFolder = value;
        } else if (name == "server-port") {
            if (!cli::ParseWholeNumber(value, 1, 65535, number)) {
                return Refuse("server-port=" + value + ": " + cli::WholeNumberError(value, 1, 65535));
            }
            options.port = static_cast<int>(number);
        } else if (name == "listen-hostname") {
            options.listen = value;
        } else if (name == "auth-service") {
            // The word none gives the same empty string as leaving the option out, which
            // MakeSystem tests to decide on remote administration.
            options.authService = value == "none" ? "" : value;
        } else if (name == "admin-group") {
            options.adminGroup = value;
        } else if (name == "tls") {
            if (value != "on" && value != "off") return Refuse("tls=" + value + ": not on or off");
            options.tls = value == "on";
        } else if (name == "log-level") {
            const char* levels[] = {"debug", "info", "warn", "error", "fatal"};
            int found = -1;
            // The index found is cast to PAPPL's level, so the names must stay in the order of its
            // enumeration, which starts with debug at 0: warn gives 2.
            for (int level = 0; level < 5; ++level) found = value == levels[level] ? level : found;
            if (found < 0) return Refuse("log-level=" + value + ": not debug, info, warn, error or fatal");
            options.logLevel = static_cast<pappl_loglevel_t>(found);
        } else if (name == "log-file") {
            options.logFile = value;
        } else if (name == "max-document-mib") {
            // The upper bound of 1048576 MiB is 2^40 bytes, so the later shift from MiB to bytes
            // cannot overflow 64 bits.
            if (!cli::ParseWholeNumber(value, 1, 1 << 20, number)) {
                return Refuse("max-document-mib=" + value + ": " + cli::WholeNumberError(value, 1, 1 << 20));
            }
            options.documentMiB = static_cast<uint64_t>(number);
        } else {
            return Refuse("-o " + name + ": not an option of the server");
        }
    }
    // This waits until all options are read, since state-directory may come after others and the
    // default log belongs in the final folder.
    if (options.logFile.empty()) options.logFile = options.stateFolder + "/" + kAppName + ".log";
    return true;
}

// Judged by the spelling alone, with no name looked up: another name for this machine counts as
// beyond loopback and then needs an auth service, as does *.
bool Loopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// A folder only its owner may enter: made when missing (its parents as
// usual), its mode set when it is ours; refused when it belongs to someone
// else.
bool PrivateFolder(const std::string& path) {
    // The search starts at 1 to skip the leading slash: /a/b/c makes /a and /a/b here. Results are
    // ignored because parents usually exist; a parent that could not be made shows up when the
    // last folder is made.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    // An existing path is no error yet; the checks below decide whether it is a folder and whose
    // it is.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return Refuse("cannot make the folder " + path + ": " + std::strerror(errno));
    }
    struct stat info{};
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return Refuse(path + " is not a folder");
    if (info.st_uid != geteuid()) return Refuse("the folder " + path + " belongs to another user");
    // The mask 077 picks out the rights of group and others: a folder with mode 0755 leaves 055
    // and is narrowed to 0700, while one already at 0700 is left alone.
    if ((info.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return Refuse("cannot make the folder " + path + " private: " + std::strerror(errno));
    }
    return true;
}

// MakeSystem must have set statePath before PAPPL can call this.
bool SaveState(pappl_system_t* system, void*) { return papplSystemSaveState(system, statePath.c_str()); }

}  // namespace

pappl_system_t* MakeSystem(int optionCount, cups_option_t* list, void*) {
    ServerOptions options;
    if (!ReadOptions(optionCount, list, options)) return nullptr;
    const bool local = Loopback(options.listen);
    if (!local && options.authService.empty()) {
        Refuse("listen-hostname=" + options.listen +
               " reaches beyond this machine: give auth-service=SERVICE, the PAM service that administration "
               "authenticates against");
        return nullptr;
    }
    const std::string spool = options.stateFolder + "/spool";
    // The state folder goes first because the spool folder lies inside it and would otherwise have
    // it made as an ordinary parent with mode 0755.
    if (!PrivateFolder(options.stateFolder) || !PrivateFolder(spool)) return nullptr;
    // These two names are PAPPL's own destinations, not paths. For a real file, opening it here
    // turns an unwritable log into a refusal at the start, and creates it with private rights
    // before PAPPL opens it.
    if (options.logFile != "-" && options.logFile != "syslog") {
        const int fd = open(options.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) {
            Refuse("cannot open the log " + options.logFile + ": " + std::strerror(errno));
            return nullptr;
        }
        // The mode given to open counts only for a new file, so a log left from an earlier run is
        // narrowed here.
        fchmod(fd, 0600);
        close(fd);
    }
    statePath = options.stateFolder + "/" + kAppName + ".state";
    SetDocumentLimit(options.documentMiB << 20);

    pappl_soptions_t soptions = PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG;
    if (!options.tls) soptions |= PAPPL_SOPTIONS_NO_TLS;
    // Administration from other machines only with authentication.
    if (!options.authService.empty()) soptions |= PAPPL_SOPTIONS_WEB_REMOTE;
    // The closing false is PAPPL's TLS-only switch: plain HTTP stays available whether or not TLS
    // is on.
    pappl_system_t* system =
        papplSystemCreate(soptions, kAppName, options.port, "_print,_universal", spool.c_str(), options.logFile.c_str(),
                          options.logLevel, options.authService.empty() ? nullptr : options.authService.c_str(), false);
    if (system == nullptr) {
        Refuse("cannot make the printer system");
        return nullptr;
    }
    if (!options.adminGroup.empty()) papplSystemSetAdminGroup(system, options.adminGroup.c_str());
    // Printing open, administration behind the auth service.
    if (!options.authService.empty()) SetAdminAccess(system);
    // A null host makes PAPPL listen on all addresses. From the creation on, a failure must delete
    // the system before returning.
    if (!papplSystemAddListeners(system, options.listen == "*" ? nullptr : options.listen.c_str())) {
        Refuse("cannot listen on " + options.listen + (options.port != 0 ? " port " + std::to_string(options.port) : ""));
        papplSystemDelete(system);
        return nullptr;
    }
    // The addresses the system gives out then name the host it really listens on.
    if (local) papplSystemSetHostName(system, "localhost");
    // The drivers must be in place before the state is loaded, because loading creates the saved
    // printers again from their driver names.
    papplSystemSetPrinterDrivers(system, static_cast<int>(Drivers().size()), Drivers().data(), nullptr, PrinterCreated,
                                 DriverCallback, nullptr);
    for (const char* format : {kPdfFormat, kPostScriptFormat}) {
        papplSystemAddMIMEFilter(system, format, "image/pwg-raster", FilterDocument, nullptr);
    }
    // Before the system runs, so that PAPPL's own page (which lists
    // devices) is never served.
    papplSystemAddResourceCallback(system, "/addprinter", "text/html", ServeAddPrinterPage, nullptr);
    AddVendorLabels(system);
    // The result is not checked, so a first run, which has no state file yet, simply starts
    // without printers.
    papplSystemLoadState(system, statePath.c_str());
    papplSystemSetSaveCallback(system, SaveState, nullptr);
    return system;
}

// The arguments follow the order of the placeholders: name, state folder, limit, name. The cast
// makes the limit fit %llu whatever type uint64_t is.
void ShowUsage(void*) {
    std::printf(
        "Usage: %s SUB-COMMAND [OPTIONS] [FILE]\n"
        "An IPP Everywhere printer application for inkband printers: any client prints to it without a driver.\n"
        "\n"
        "Sub-commands (PAPPL's): server, add PRINTER, delete, modify, printers, drivers, jobs, cancel, submit,\n"
        "status, options, default, pause, resume, shutdown.\n"
        "  server -o NAME=VALUE ...   runs the application:\n"
        "    state-directory=DIR      spool, log and state (default ~/.local/state/%s)\n"
        "    server-port=N            the IPP and web port\n"
        "    listen-hostname=HOST     localhost (default), an address of this machine, or * for all;\n"
        "                             beyond loopback it needs auth-service\n"
        "    auth-service=SERVICE     the PAM service TCP clients authenticate against to administer;\n"
        "                             printing asks for nothing\n"
        "    admin-group=GROUP        who may administer\n"
        "    tls=on|off               TLS beside plain HTTP (default on)\n"
        "    log-level=LEVEL          debug, info, warn, error, fatal\n"
        "    log-file=FILE            default in the state folder; - standard error\n"
        "    max-document-mib=N       the largest document (default %llu MiB)\n"
        "  add PRINTER -m DRIVER -v DEVICE-URI   adds a printer: a driver of '%s drivers', a device such as\n"
        "                             usb://..., socket://HOST or file:///FOLDER\n",
        kAppName, kAppName, static_cast<unsigned long long>(kDefaultDocumentLimitMiB), kAppName);
}

}  // namespace inkband::app
