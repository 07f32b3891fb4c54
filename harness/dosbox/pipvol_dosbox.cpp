// pipvol-dosbox: the DOSBox harness from the command line, for scripts/demo and
// scripts/screenshot.
//
//   pipvol-dosbox case [--card HEX] [--marker HEX] [--blaster VALUE] [--] [ARGUMENT...]
//     One run of PIPVOL.COM through RUNPV, with the command tail a DOS shell gives for the
//     arguments (a blank, then the arguments joined by blanks, every character as typed),
//     and BLASTER=VALUE as PIPVOL's only variable, or else the environment of DOSBox's own
//     shell. The card's register 3Bh holds the marker (default 15) before the run. Prints
//     one "word value" line each: dosbox-blaster (the BLASTER of DOSBox's shell), started,
//     termination, exit, mixer (the register after the run, hex), then an output line for
//     each line PIPVOL wrote, without its CR LF.
//
//   pipvol-dosbox prompt [--card HEX] [--put FILE]... [--get NAME FILE]... -- COMMAND...
//     Types the commands at DOSBox's prompt on a drive C that holds the files put there
//     (under their own names), then copies drive C's file NAME to FILE.
//
// Exit status 0, 1 when DOSBox did not finish or RUNPV could not start PIPVOL, 2 on a
// wrong command line.
// native: may use the C and C++ libraries and start processes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/dosbox/runpv_session.h"
#include "harness/native/files.h"

namespace {

// What RUNPV passes on: the tail DOS keeps before its CR, and ENV lines it can hold.
constexpr size_t kLongestTail = 126;
constexpr size_t kLongestValue = 4000;

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr,
               "pipvol-dosbox: %s\n"
               "usage: pipvol-dosbox case [--card HEX] [--marker HEX] [--blaster VALUE] [--] [ARGUMENT...]\n"
               "       pipvol-dosbox prompt [--card HEX] [--put FILE]... [--get NAME FILE]... -- COMMAND...\n",
               problem);
  std::exit(2);
}

// Input the harness cannot pass on as given: the problem alone, exit status 2.
[[noreturn]] void refuse(const std::string& problem) {
  std::fprintf(stderr, "pipvol-dosbox: %s\n", problem.c_str());
  std::exit(2);
}

int hex_argument(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 16);
  if (*text == 0 || *end != 0 || value < 0 || value > 0xFFFF) usage("not a hexadecimal number");
  return static_cast<int>(value);
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits `text` into lines ended by CR LF (a last line without one counts too).
std::vector<std::string> dos_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

int run_case(int argc, char** argv) {
  Session session;
  session.marker = 0x15;
  DosCase run{.name = "DEMO"};
  bool given = false;
  std::string tail;
  int i = 0;
  for (; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option.rfind("--", 0) != 0) break;
    if (i + 1 >= argc) usage("an option without its value");
    if (option == "--card") {
      session.machine.card = hex_argument(argv[++i]);
    } else if (option == "--marker") {
      session.marker = hex_argument(argv[++i]);
    } else if (option == "--blaster") {
      std::string value = argv[++i];
      if (value.size() > kLongestValue) {
        refuse("BLASTER is " + std::to_string(value.size()) + " bytes; the harness passes at most " +
               std::to_string(kLongestValue));
      }
      run.environment.push_back("BLASTER=" + value);
      given = true;
    } else {
      usage(("unknown option " + option).c_str());
    }
  }
  for (; i < argc; ++i) tail += std::string(" ") + argv[i];
  if (tail.size() > kLongestTail) {
    refuse("the command tail is " + std::to_string(tail.size()) + " bytes; DOS holds at most " +
           std::to_string(kLongestTail));
  }
  run.tail = tail;
  if (!given) run.directives = "INHERIT\r\n";
  if (!dosbox_can_emulate_card_at(session.machine.card)) refuse("DOSBox emulates no card at that base");
  session.files.push_back(CaseFile{.name = "CASES", .cases = {run}});
  session.first_commands.push_back("SET > SET.TXT");
  SessionResults results = run_session(session);

  std::string shell_blaster;
  for (const std::string& line : dos_lines(results.files["SET.TXT"])) {
    if (line.rfind("BLASTER=", 0) == 0) {
      shell_blaster = line.substr(8);
      break;
    }
  }
  auto found = results.runs.find(run.name);
  if (!results.trouble.empty() || found == results.runs.end() || !found->second.ended) {
    std::fprintf(stderr, "pipvol-dosbox: DOSBox did not finish the run\n%s", results.trouble.c_str());
    return 1;
  }
  const DosRun& r = found->second;
  std::printf("dosbox-blaster %s\n", shell_blaster.c_str());
  std::printf("started %s\n", r.started ? "yes" : "no");
  std::printf("termination %d\n", r.termination);
  std::printf("exit %d\n", r.exit_status);
  std::printf("mixer %02X\n", r.mixer);
  for (const std::string& line : dos_lines(r.output)) std::printf("output %s\n", line.c_str());
  return r.started ? 0 : 1;
}

int run_prompt(int argc, char** argv) {
  DosboxStart start;
  start.seconds = 60;
  std::vector<std::pair<std::string, std::string>> wanted;  // drive C's name, host path
  int i = 0;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    std::string option = argv[i];
    if (option == "--card" && i + 1 < argc) {
      start.machine.card = hex_argument(argv[++i]);
    } else if (option == "--put" && i + 1 < argc) {
      std::string path = argv[++i];
      start.files[base_name(path)] = read_file(path);
    } else if (option == "--get" && i + 2 < argc) {
      wanted.emplace_back(argv[i + 1], argv[i + 2]);
      i += 2;
    } else {
      usage(("unknown option or missing value: " + option).c_str());
    }
  }
  if (i >= argc) usage("no -- before the commands");
  for (++i; i < argc; ++i) start.commands.push_back(argv[i]);
  DosboxEnd end = run_dosbox(start);
  if (!end.finished) {
    std::fprintf(stderr, "pipvol-dosbox: DOSBox did not finish\n%s", end.log.c_str());
    return 1;
  }
  for (const auto& [name, path] : wanted) {
    auto found = end.files.find(name);
    if (found == end.files.end() || !write_file(path, found->second)) {
      std::fprintf(stderr, "pipvol-dosbox: drive C holds no %s to copy to %s\n", name.c_str(), path.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) usage("no command");
  if (std::strcmp(argv[1], "case") == 0) return run_case(argc - 2, argv + 2);
  if (std::strcmp(argv[1], "prompt") == 0) return run_prompt(argc - 2, argv + 2);
  usage("the command is case or prompt");
}
