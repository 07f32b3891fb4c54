// The process side of the POSIX host: the report's place, the key wait, and the end.
// posix: may use POSIX calls.
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "host/platform.h"
#include "host/posix/console_device.h"

// Start of the program's image, provided by the GNU linker.
extern "C" const char __executable_start;

FailurePlace failure_place(const void* code_address) {
  // The offset into the executable, as two groups of four digits; it does not move with
  // address-space randomisation.
  uintptr_t offset = reinterpret_cast<uintptr_t>(code_address) -
                     reinterpret_cast<uintptr_t>(&__executable_start);
  return FailurePlace{static_cast<uint16_t>(offset >> 16), static_cast<uint16_t>(offset)};
}

namespace {

constexpr useconds_t kShortPause = 500000;  // the key wait's pause: half a second

// The terminal's settings before the key wait, and the ones the wait uses. A signal that
// arrives during the wait hands the terminal back before it takes effect.
termios terminal_before;
termios terminal_waiting;
// Whether the wait has the terminal in its own mode, or is about to. A stop signal's handler
// takes that mode up again only then: not once the wait, or an ending signal, has handed the
// terminal back for good, when a stop in between would leave it without echo at the end.
volatile sig_atomic_t wait_mode_taken;
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};
// Every stop signal a process can catch. SIGSTOP cannot be caught: a process stopped by it
// leaves the terminal in the wait's mode until it goes on.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// The handlers are async-signal-safe: they call only tcsetattr, tcgetpgrp, getpgrp,
// sigaction, sigprocmask and raise, and keep the errno of the code they return to.
void default_action_of(int signal_number) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal_number);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal_number);
}

// Whether the terminal's settings are this process's to set. Job control leaves them to
// the terminal's foreground process group; a job in the background has handed them back
// already, or never took them, and they are the shell's now. Setting them from there would
// only raise SIGTTOU, or, inside its own handler where SIGTTOU is blocked, overwrite the
// shell's. A terminal that is not the controlling one (tcgetpgrp fails) has no job control.
bool terminal_is_ours() {
  pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground < 0 || foreground == getpgrp();
}

void on_ending_signal(int signal_number) {
  wait_mode_taken = false;
  if (terminal_is_ours()) tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before);
  // The process ends as the signal asks, by the signal itself.
  default_action_of(signal_number);
}

void on_stop_signal(int signal_number);

void catch_stop_signal(int signal_number) {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z, or another stop signal: the shell gets its terminal back while the process is
// stopped, and the wait takes it up again when the process goes on in the foreground. A
// job continued in the background leaves the terminal to the shell: the wait's read then
// stops it again with SIGTTIN, back here, as any job wanting input from the background,
// until it is brought to the foreground. Every stop waits for a continue from outside, so
// nothing loops, and a job sent to the background again and again piles up no handlers.
void on_stop_signal(int signal_number) {
  int interrupted_errno = errno;  // the code this handler returns to may yet read it
  if (terminal_is_ours()) tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before);
  default_action_of(signal_number);
  catch_stop_signal(signal_number);
  if (wait_mode_taken && terminal_is_ours()) tcsetattr(STDIN_FILENO, TCSANOW, &terminal_waiting);
  errno = interrupted_errno;
}

// A signal ignored from the start stays so: whoever started pipvol meant it not to end or
// stop by it. A shell without job control starts a `&` job with SIGINT and SIGQUIT ignored,
// so that the keys meant for the job in the foreground leave it alone; for SIGTTOU, it
// means to let the terminal be set from the background.
void catch_signals() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  struct sigaction before {};
  for (int signal_number : kEndingSignals) {
    sigaction(signal_number, nullptr, &before);
    if (before.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  }
  for (int signal_number : kStopSignals) {
    sigaction(signal_number, nullptr, &before);
    if (before.sa_handler != SIG_IGN) catch_stop_signal(signal_number);
  }
}

}  // namespace

void wait_for_key() {
  if (tcgetattr(STDIN_FILENO, &terminal_before) != 0) return;
  terminal_waiting = terminal_before;
  terminal_waiting.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  terminal_waiting.c_cc[VMIN] = 1;
  terminal_waiting.c_cc[VTIME] = 0;
  catch_signals();
  usleep(kShortPause);
  wait_mode_taken = true;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminal_waiting);  // TCSAFLUSH drops keys typed before
  char key;
  ssize_t ignored = read(STDIN_FILENO, &key, 1);  // a key, the end of input or an error
  (void)ignored;
  wait_mode_taken = false;
  tcsetattr(STDIN_FILENO, TCSANOW, &terminal_before);
  // The handlers stay for the little that is left of the run: with the terminal as it was
  // found, each does just what the signal's own action would.
}

void end_run(uint8_t status) {
  if (int error = standard_output_error()) {
    fprintf(stderr, "pipvol: cannot write standard output: %s\n", strerror(error));
    status = 1;
  }
  _exit(status);
}
