/*
 * Settles how the process ends through one atomic that leaves the open state once and never
 * changes again. Answer and cancel both go through claim, and the winner of a cancel writes its
 * one diagnostic line and exits. The cancel path keeps to calls that are allowed in a signal
 * handler.
 */
#include "platform/run/outcome.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

enum class End { open, answered, cancelled };

std::atomic<End> end{End::open};
// Negative means that nothing is reported.
int diagnosticOutput = -1;

constexpr const char* defaultReason = "dialog closed";
const char* notedReason = defaultReason;
char notedDetail[256];

// Without allocating (it runs in signal handlers); line breaks become
// spaces, so the reason stays one line.
void append(char*& at, const char* limit, const char* text) {
    for (; *text != '\0' && at < limit; ++text) {
        *at++ = (*text == '\n' || *text == '\r') ? ' ' : *text;
    }
}

void tellWhy(const char* reason, const char* detail) {
    if (diagnosticOutput < 0) {
        return;
    }
    char line[512] = {}; // zeroed: GCC at -O0 takes the limit passed on for a read of unset bytes
    char* at = line;
    // One byte is held back, so the line break fits even when the text was cut.
    const char* limit = line + sizeof line - 1;
    append(at, limit, "tamsel-askpass: cancelled: ");
    append(at, limit, reason);
    if (detail != nullptr && *detail != '\0') {
        append(at, limit, ": ");
        append(at, limit, detail);
    }
    *at++ = '\n';
    // write may take only part of the line or be interrupted; any other failure gives up, as the
    // exit must not depend on it.
    for (const char* from = line; from < at;) {
        const ssize_t written = write(diagnosticOutput, from, static_cast<size_t>(at - from));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        from += written;
    }
}

bool claim(End outcome) {
    End expected = End::open;
    // Succeeds only from open, so of several threads claiming at once exactly one gets true.
    return end.compare_exchange_strong(expected, outcome);
}

} // namespace

void keepDiagnosticOutput() {
    const char* debug = std::getenv("TAMSEL_ASKPASS_DEBUG");
    if (debug != nullptr && std::strcmp(debug, "1") == 0) {
        // Takes the lowest free descriptor from 3 up, clear of the standard ones. If it fails, the
        // -1 leaves reporting off.
        diagnosticOutput = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    }
}

bool claimAnswer() {
    return claim(End::answered);
}

bool answerClaimed() {
    return end.load() == End::answered;
}

bool cancelRun(const char* reason, const char* detail) {
    if (!claim(End::cancelled)) {
        return false;
    }
    tellWhy(reason, detail);
    _exit(1);
}

void waitForTheEnd() {
    for (;;) {
        // pause returns after each handled signal, hence the loop.
        pause();
    }
}

void noteCancelReason(const char* reason, const char* detail) {
    // Only the pointer is kept, so the reason must outlive this call, as a literal does; the
    // detail is copied and cut to 255 bytes.
    notedReason = reason;
    notedDetail[0] = '\0';
    if (detail != nullptr) {
        std::strncat(notedDetail, detail, sizeof notedDetail - 1);
    }
}

void exitCancelled() {
    // After a won answer the claim fails too, but this thread goes on to exit with status 1.
    if (!claim(End::cancelled) && end.load() != End::answered) {
        waitForTheEnd();
    }
    tellWhy(notedReason, notedDetail);
    _exit(1);
}

} // namespace platform
