// libpam's own verdict on a PAM configuration folder: it authenticates on
// service "sudo" with stand-in modules in place of every module the rules
// name, and exits 0 when the stand-in for pam_fprintd.so was called, 1 when
// it was not, 2 when libpam would not start. Some configurations make libpam
// crash, which is why this runs as a process of its own.
//   libpam_verdict CONFDIR
#include <security/pam_appl.h>

#include <dlfcn.h>
#include <sys/resource.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::string_view fingerprintModule = "pam_fprintd.so";
constexpr rlim_t openFiles = 1024;

// libpam has resolved a rule's module to a path (a bare name under its
// module folder); any path ending in pam_fprintd.so stands for fprintd's.
const char* standInFor(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    return name == fingerprintModule ? STUB_FPRINTD : STUB_IGNORE;
}

int refuseConversation(int, const pam_message**, pam_response**, void*) {
    return PAM_CONV_ERR;
}

// libpam follows a loop of includes until it can open no more files, or
// crashes when its stack runs out first; the limit a user's session has by
// default makes the first happen, whatever limits the test runs with.
void limitOpenFiles() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = std::min<rlim_t>(openFiles, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

// libpam loads modules with dlopen, and only modules: its loads go to the
// stand-ins instead.
extern "C" void* dlopen(const char* path, int flags) noexcept {
    using Open = void* (*)(const char*, int);
    static const auto next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
    return next(path != nullptr ? standInFor(path) : path, flags);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        return 3;
    }
    limitOpenFiles();
    const pam_conv conversation{refuseConversation, nullptr};
    pam_handle_t* handle = nullptr;
    if (pam_start_confdir("sudo", "tamsel", &conversation, argv[1], &handle) != PAM_SUCCESS) {
        return 2;
    }
    pam_authenticate(handle, PAM_SILENT);
    const bool called = pam_getenv(handle, STUB_MARK) != nullptr;
    pam_end(handle, PAM_SUCCESS);
    return called ? 0 : 1;
}
