// Runs build/pipvol as a process with exactly the given environment and arguments. The
// child always runs under a seccomp filter that fails ioperm, iopl and the sound control
// requests that change a mixer, so no test can reach a real port or change the machine's
// sound mixer, whatever the machine allows.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  std::string out;
  std::string err;
  int status;
};

/// In a child about to exec the program: makes ioperm, iopl and the ALSA control requests
/// that write a control's value or TLV data fail with EPERM for it and everything it
/// starts, as well as any call in another architecture's numbering. Ends the child when the
/// guard cannot be set.
void refuse_port_access();

/// The argument and environment vectors of one start of `executable`, over copies of the
/// strings given. Built before fork, since a child of a process with threads must not
/// allocate.
struct Command {
  Command(const std::string& executable, const std::vector<std::string>& environment,
          const std::vector<std::string>& arguments);
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  std::vector<std::string> words;  // the executable, then the arguments
  std::vector<std::string> entries;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

/// In a child: the port guard, then the program; status 127 when it cannot be started.
[[noreturn]] void exec_guarded(const Command& command);

Outcome run_native(const std::string& executable, const std::vector<std::string>& environment,
                   const std::vector<std::string>& arguments);
