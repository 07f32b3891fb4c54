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

Outcome run_native(const std::string& executable, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments);
