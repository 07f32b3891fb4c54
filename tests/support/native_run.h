// Runs build/pipvol as a process with exactly the given environment and arguments. The
// child always runs under a seccomp filter that fails ioperm and iopl, so no test can
// reach a real port, whatever the machine allows.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

/// In a child about to exec the program: makes ioperm and iopl fail with EPERM for it
/// and everything it starts. Ends the child when the guard cannot be set.
void refuse_port_access();

Outcome run_native(const std::string& executable, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments);
