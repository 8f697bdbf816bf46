// A stand-in PAM module: every entry point ignores the request, so that a
// stack of stand-ins runs from its first rule to its last. Built with a
// non-empty STUB_MARK, it also leaves that name in the PAM environment when
// asked to authenticate, which tells the oracle that libpam called it.
#include <security/pam_modules.h>

#include <string>
#include <string_view>

namespace {

constexpr std::string_view mark = STUB_MARK;

} // namespace

extern "C" {

int pam_sm_authenticate(pam_handle_t* handle, int, int, const char**) {
    if (!mark.empty()) {
        pam_putenv(handle, (std::string(mark) + "=called").c_str());
    }
    return PAM_IGNORE;
}
int pam_sm_setcred(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}
int pam_sm_acct_mgmt(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}
int pam_sm_open_session(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}
int pam_sm_close_session(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}
int pam_sm_chauthtok(pam_handle_t*, int, int, const char**) {
    return PAM_IGNORE;
}

} // extern "C"
