// How the run ends: with the chosen answer or cancelled, never both, and, for
// whoever asks (TAMSEL_ASKPASS_DEBUG=1), why it ended with status 1.
//
// One atomic state decides. Whatever claims the end first wins it: the main
// thread choosing the answer, or a cancel from any thread or signal handler
// (a termination signal, the caller gone, the display lost, the toolkit's
// fatal error). The loser changes nothing.
#pragma once

namespace platform {

// From prepareProcess, before standard error is sent to /dev/null: with
// TAMSEL_ASKPASS_DEBUG=1 a copy of it is kept for the one line that says why
// the run ended with status 1. Otherwise nothing is ever written to it.
void keepDiagnosticOutput();

// Claims the end for the answer: from here on no cancel changes the status.
// False when a cancel claimed it first; that cancel is ending the process.
bool claimAnswer();

// Ends the process with status 1, saying why ("signal SIGTERM"; the detail,
// when there is one, follows after a colon). Returns false at once, and
// changes nothing, when the end was claimed already. Async-signal-safe.
bool cancelRun(const char* reason, const char* detail = nullptr);

// True once claimAnswer has won the end.
bool answerClaimed();

// Blocks the calling thread for good: for a thread that lost the end to
// another and must not go on (the toolkit would abort after a fatal error).
[[noreturn]] void waitForTheEnd();

// What a later exit with status 1 will give as its reason: how the dialog was
// closed, why the write failed. The main thread's own; the last note counts.
void noteCancelReason(const char* reason, const char* detail = nullptr);

// Ends the process with status 1 for the noted reason. The end is taken even
// after claimAnswer (the write failed); when another cancel claimed it, that
// one ends the process and this thread waits for it.
[[noreturn]] void exitCancelled();

} // namespace platform
