#pragma once
// What happens when a processor fault (a bad memory access, an illegal
// instruction, an arithmetic trap) hits the library.
//
// A fault on Linux arrives as a signal on the faulting thread. Unwinding a C++
// exception out of a signal handler is undefined behaviour, so no fault ever
// becomes a structured_exception here: the translator records the fault in the
// daily fault log and then lets the process end exactly as it would have
// without it (the previous handler, or the default action with its core
// dump). The catch sites for structured_exception stay; they report any
// structured_exception that code throws explicitly.

#include <csignal>

// Installs the translator for SIGSEGV, SIGBUS, SIGILL and SIGFPE (the
// handlers are process-wide; the first call installs them and fixes the
// fault log's folder, creating it) and gives the calling thread an alternate
// signal stack, so that a stack overflow is recorded too.
void installFaultTranslator();

// The signal handler: writes one line "translateFault() processor fault:
// signal S code C at A" (decimal signal and code, hexadecimal address) to
// the fault log, then hands the fault on. Uses only async-signal-safe calls.
void translateFault(int signalNumber, siginfo_t* info, void* context);
