// Preloaded into the program by the end-to-end tests: records every change
// to the environment (setenv, putenv, unsetenv, clearenv) with the number of
// threads the process had at that moment, one line per call, in the file
// that TAMSEL_ENVIRONMENT_LOG names:
//
//   setenv QT_IM_MODULE 1
//
// It allocates nothing and writes with plain system calls, so it works under
// any thread and changes nothing of what it watches.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

int logFile = -1;

__attribute__((constructor)) void openLog() {
    if (const char* path = std::getenv("TAMSEL_ENVIRONMENT_LOG")) {
        logFile = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }
}

// The "Threads:" line of /proc/self/status; 0 when it can't be read.
long threadCount() {
    char status[4096];
    const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return 0;
    }
    const ssize_t length = read(file, status, sizeof status - 1);
    close(file);
    if (length <= 0) {
        return 0;
    }
    status[length] = '\0';
    const char* line = std::strstr(status, "\nThreads:");
    return line != nullptr ? std::strtol(line + 9, nullptr, 10) : 0;
}

void append(char*& at, const char* end, const char* text, size_t length) {
    for (size_t i = 0; i < length && at < end; ++i) {
        *at++ = text[i];
    }
}

void record(const char* call, const char* name, size_t nameLength) {
    if (logFile < 0) {
        return;
    }
    char line[512] = {}; // zeroed: GCC at -O0 takes the end passed on for a read of unset bytes
    char* at = line;
    const char* end = line + sizeof line - 24;
    append(at, end, call, std::strlen(call));
    append(at, end, " ", 1);
    append(at, end, name, nameLength);
    char digits[24];
    int count = 0;
    for (long threads = threadCount(); count == 0 || threads > 0; threads /= 10) {
        digits[count++] = static_cast<char>('0' + threads % 10);
    }
    *at++ = ' ';
    while (count > 0) {
        *at++ = digits[--count];
    }
    *at++ = '\n';
    [[maybe_unused]] const ssize_t written = write(logFile, line, static_cast<size_t>(at - line));
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int setenv(const char* name, const char* value, int overwrite) {
    record("setenv", name, std::strlen(name));
    static const auto real = next<int (*)(const char*, const char*, int)>("setenv");
    return real(name, value, overwrite);
}

int unsetenv(const char* name) {
    record("unsetenv", name, std::strlen(name));
    static const auto real = next<int (*)(const char*)>("unsetenv");
    return real(name);
}

int putenv(char* assignment) {
    const char* equals = std::strchr(assignment, '=');
    record("putenv", assignment,
           equals != nullptr ? static_cast<size_t>(equals - assignment) : std::strlen(assignment));
    static const auto real = next<int (*)(char*)>("putenv");
    return real(assignment);
}

int clearenv() {
    record("clearenv", "", 0);
    static const auto real = next<int (*)()>("clearenv");
    return real();
}

} // extern "C"
