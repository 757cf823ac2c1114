#include "inkband-printer-app/admin_access.h"

#include <grp.h>
#include <pwd.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace inkband::app {

namespace {

enum class Access { kOpen, kOwner, kAdministration };

struct Credentials {
    std::string user;
    std::string password;
};

// An IPP request, rather than a web page.
bool IsIppRequest(pappl_client_t* client) {
    const char* type = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_CONTENT_TYPE);
    return papplClientGetRequest(client) != nullptr && type != nullptr && std::strcmp(type, "application/ipp") == 0;
}

// What the request asks for; a web page is always administration (PAPPL
// asks only of its settings pages).
Access AccessOf(pappl_client_t* client) {
    if (!IsIppRequest(client)) return Access::kAdministration;
    switch (papplClientGetOperation(client)) {
        case IPP_OP_PRINT_JOB:
        case IPP_OP_VALIDATE_JOB:
        case IPP_OP_CREATE_JOB:
        case IPP_OP_GET_PRINTER_ATTRIBUTES:
        case IPP_OP_GET_JOBS:
        case IPP_OP_GET_JOB_ATTRIBUTES:
            return Access::kOpen;
        case IPP_OP_SEND_DOCUMENT:
        case IPP_OP_CLOSE_JOB:
        case IPP_OP_CANCEL_JOB:
            return Access::kOwner;
        default:
            return Access::kAdministration;
    }
}

// Whether the request's requesting-user-name is the job's user.
bool OwnJob(pappl_client_t* client) {
    pappl_job_t* job = papplClientGetJob(client);
    ipp_attribute_t* name = ippFindAttribute(papplClientGetRequest(client), "requesting-user-name", IPP_TAG_NAME);
    const char* requester = name != nullptr ? ippGetString(name, 0, nullptr) : nullptr;
    const char* owner = job != nullptr ? papplJobGetUsername(job) : nullptr;
    return requester != nullptr && owner != nullptr && requester[0] != '\0' && std::strcmp(requester, owner) == 0;
}

// The user name and password of a Basic Authorization header; false
// without one.
bool ReadBasic(pappl_client_t* client, Credentials& credentials) {
    const char* field = httpGetField(papplClientGetHTTP(client), HTTP_FIELD_AUTHORIZATION);
    if (field == nullptr || std::strncmp(field, "Basic ", 6) != 0) return false;
    field += 6;
    while (*field == ' ' || *field == '\t') ++field;
    char decoded[512];
    int length = static_cast<int>(sizeof decoded);
    if (httpDecode64_2(decoded, &length, field) == nullptr || length <= 0) return false;
    const std::string text(decoded, static_cast<std::size_t>(length));
    explicit_bzero(decoded, sizeof decoded);
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    credentials.user = text.substr(0, colon);
    credentials.password = text.substr(colon + 1);
    return true;
}

// PAM's conversation: the password for a hidden prompt, the user name for
// a visible one; messages need no answer.
int Converse(int count, const pam_message** messages, pam_response** responses, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
    const auto* credentials = static_cast<const Credentials*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
    if (replies == nullptr) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const int style = messages[i]->msg_style;
        if (style != PAM_PROMPT_ECHO_OFF && style != PAM_PROMPT_ECHO_ON) continue;
        replies[i].resp = strdup(style == PAM_PROMPT_ECHO_OFF ? credentials->password.c_str() : credentials->user.c_str());
        if (replies[i].resp == nullptr) {
            for (int j = 0; j < i; ++j) std::free(replies[j].resp);
            std::free(replies);
            return PAM_BUF_ERR;
        }
    }
    *responses = replies;
    return PAM_SUCCESS;
}

// Whether the service's PAM stack takes the credentials: authentication,
// then the account's state. No credentials are established: the
// application never acts as the user.
bool PamAccepts(pappl_client_t* client, const char* service, const Credentials& credentials) {
    pam_conv conversation{Converse, const_cast<Credentials*>(&credentials)};
    pam_handle_t* handle = nullptr;
    int status = pam_start(service, credentials.user.c_str(), &conversation, &handle);
    if (status != PAM_SUCCESS) {
        papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "PAM service '%s' cannot start: %s", service,
                       pam_strerror(handle, status));
        if (handle != nullptr) pam_end(handle, status);
        return false;
    }
    status = pam_set_item(handle, PAM_RHOST, papplClientGetHostName(client));
    if (status == PAM_SUCCESS) status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS) status = pam_acct_mgmt(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    if (status != PAM_SUCCESS) {
        papplLogClient(client, PAPPL_LOGLEVEL_INFO, "Basic authentication of '%s' failed. PAM: %s", credentials.user.c_str(),
                       pam_strerror(handle, status));
    } else {
        papplLogClient(client, PAPPL_LOGLEVEL_INFO, "PAM authentication of '%s' succeeded.", credentials.user.c_str());
    }
    pam_end(handle, status);
    return status == PAM_SUCCESS;
}

// Whether `user` is a member of `group`, by the primary group or a
// supplementary one, as PAPPL checks it; an unknown group has no members.
bool InGroup(pappl_client_t* client, const std::string& user, const char* group) {
    std::vector<char> buffer(16384);
    struct group groupEntry{};
    struct group* found = nullptr;
    while (getgrnam_r(group, &groupEntry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (found == nullptr) {
        papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "The admin group '%s' does not exist.", group);
        return false;
    }
    const gid_t gid = found->gr_gid;
    passwd account{};
    passwd* known = nullptr;
    while (getpwnam_r(user.c_str(), &account, buffer.data(), buffer.size(), &known) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (known == nullptr) {
        papplLogClient(client, PAPPL_LOGLEVEL_ERROR, "The user '%s' has no account.", user.c_str());
        return false;
    }
    if (known->pw_gid == gid) return true;
    std::vector<gid_t> groups(64);
    int count = static_cast<int>(groups.size());
    if (getgrouplist(user.c_str(), known->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (getgrouplist(user.c_str(), known->pw_gid, groups.data(), &count) < 0) return false;
    }
    for (int i = 0; i < count; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    }
    return false;
}

// Administration: credentials that the auth service takes (401 without
// them), from a member of the admin group when one is set (403 otherwise).
http_status_t AuthorizeAdministration(pappl_client_t* client) {
    pappl_system_t* system = papplClientGetSystem(client);
    const char* service = papplSystemGetAuthService(system);
    Credentials credentials;
    if (service == nullptr || !ReadBasic(client, credentials)) return HTTP_STATUS_UNAUTHORIZED;
    const bool accepted = PamAccepts(client, service, credentials);
    explicit_bzero(credentials.password.data(), credentials.password.size());
    if (!accepted) return HTTP_STATUS_UNAUTHORIZED;
    char group[256];
    if (papplSystemGetAdminGroup(system, group, sizeof group) != nullptr && group[0] != '\0' &&
        std::strcmp(group, "none") != 0 && !InGroup(client, credentials.user, group)) {
        papplLogClient(client, PAPPL_LOGLEVEL_INFO, "'%s' is not a member of the admin group '%s'.",
                       credentials.user.c_str(), group);
        return HTTP_STATUS_FORBIDDEN;
    }
    papplClientSetUsername(client, credentials.user.c_str());
    return HTTP_STATUS_CONTINUE;
}

// PAPPL's authorization callback, for every TCP request it authorizes; the
// group it names (the printer's print group or the admin group) is not
// used: printing has none here, and the admin group is the system's.
http_status_t Authorize(pappl_client_t* client, const char*, gid_t, void*) {
    const Access access = AccessOf(client);
    if (access == Access::kOpen || (access == Access::kOwner && OwnJob(client))) return HTTP_STATUS_CONTINUE;
    return AuthorizeAdministration(client);
}

}  // namespace

void SetAdminAccess(pappl_system_t* system) { papplSystemSetAuthCallback(system, "Basic", Authorize, nullptr); }

}  // namespace inkband::app
