// The pseudo-terminal probe behind SKIP_WITHOUT_PSEUDO_TERMINAL.
#include "harness/native/pseudo_terminal.h"

#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

// Opens a pseudo-terminal pair inside a static's initializer and keeps only the outcome: errno's
// text on failure, an empty string on success, with both descriptors closed at once.
const std::string& no_pseudo_terminal() {
  static const std::string reason = [] {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      return "openpty: " + std::string(strerror(errno));
    }
    close(master);
    close(slave);
    return std::string();
  }();
  return reason;
}

bool pseudo_terminal_required() {
  const char* required = getenv("PIPVOL_REQUIRE_PTY");
  // Only the exact value "1" counts; unset, empty or "true" leaves skipping allowed.
  return required != nullptr && strcmp(required, "1") == 0;
}
