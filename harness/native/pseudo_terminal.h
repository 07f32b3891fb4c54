// Whether this machine can give a test a pseudo-terminal, and what a test that needs one
// does where none can be had (a chroot without /dev/pts, some containers): it is skipped
// with the reason, unless PIPVOL_REQUIRE_PTY=1 asks, as CI does, that it fail instead.
#pragma once

#include <gtest/gtest.h>

#include <string>

/// Why no pseudo-terminal can be opened here, as "openpty: <reason>", or empty when one
/// can. Tried once, on the first call; the answer holds for the whole run.
const std::string& no_pseudo_terminal();

/// Whether PIPVOL_REQUIRE_PTY=1 is set, so that a test needing a pseudo-terminal must not
/// be skipped.
bool pseudo_terminal_required();

/// The first line of a test that needs a pseudo-terminal: without one it ends the test,
/// as a skip, or as a failure where one is required.
#define SKIP_WITHOUT_PSEUDO_TERMINAL()                                                       \
  do {                                                                                       \
    if (!no_pseudo_terminal().empty()) {                                                     \
      if (pseudo_terminal_required()) {                                                      \
        FAIL() << "no pseudo-terminal (" << no_pseudo_terminal()                             \
               << "); PIPVOL_REQUIRE_PTY=1, so a skip is a failure";                         \
      }                                                                                      \
      GTEST_SKIP() << "no pseudo-terminal here (" << no_pseudo_terminal() << ")";            \
    }                                                                                        \
  } while (0)
