// Linux VM suite: the native pipvol's ioperm/outb path on QEMU's SB16, as root in a guest
// running Debian's own kernel, with QEMU's trace of port writes as a witness from outside.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_text.h"

namespace {

constexpr unsigned kResetSpeakerRegister = 0x20;  // QEMU's SB16 after reset
constexpr unsigned kSentinel = 0x5A;              // keep in sync with guest-init
constexpr unsigned kEndMarkerOffset = 64;         // keep in sync with guest-init
constexpr int kSkipped = 77;                      // keep in sync with CMakeLists.txt

struct PortWrite {
  unsigned port;
  unsigned value;
  std::string device;  // QEMU's name for what took the write: "io" where no device sits

  bool operator==(const PortWrite& other) const {
    return port == other.port && value == other.value && device == other.device;
  }
};

std::ostream& operator<<(std::ostream& out, const PortWrite& write) {
  char text[64];
  snprintf(text, sizeof text, "0x%02X to 0x%03X (%s)", write.value, write.port,
           write.device.c_str());
  return out << text;
}

struct VmCase {
  const char* name;
  unsigned card;          // where QEMU's SB16 sits in this case's boot
  const char* blaster;    // nullptr: the environment is empty
  const char* arguments;  // split at blanks in the guest
  bool on_console;        // standard output and input are the guest's serial console
  std::string output;     // standard output, or what the serial log shows of the run
  unsigned speaker_register;
  std::vector<PortWrite> writes;
};

// The register number to the mixer address port, then the level byte to the data port.
std::vector<PortWrite> mixer_writes(unsigned base, unsigned level, const char* device = "sb16") {
  return {{base + 4, 0x3B, device}, {base + 5, level, device}};
}

const char kCard220[] = "A220 I5 D1 T3";

const std::vector<VmCase>& cases() {
  static const std::vector<VmCase> table = {
      {"level 0", 0x220, kCard220, "0", false, confirmation('0'), 0x00, mixer_writes(0x220, 0x00)},
      {"level 1", 0x220, kCard220, "1", false, confirmation('1'), 0x40, mixer_writes(0x220, 0x40)},
      {"level 2", 0x220, kCard220, "2", false, confirmation('2'), 0x80, mixer_writes(0x220, 0x80)},
      {"level 3", 0x220, kCard220, "3", false, confirmation('3'), 0xC0, mixer_writes(0x220, 0xC0)},
      {"9 is clamped to the loudest", 0x220, kCard220, "9", false, confirmation('3'), 0xC0,
       mixer_writes(0x220, 0xC0)},
      {"two characters get the usage text", 0x220, kCard220, "12", false, kUsage, kSentinel, {}},
      {"no BLASTER and no argument", 0x220, nullptr, "", false, kNoVariableNotice + kUsage,
       kSentinel, {}},
      {"no BLASTER: 0x220", 0x220, nullptr, "2", false, kNoVariableNotice + confirmation('2'),
       0x80, mixer_writes(0x220, 0x80)},
      // Two address digits are no address: the notice, and the card at 0x220 is written.
      {"short address A22", 0x220, "A22 I5 D1 T3", "1", false,
       kNoAddressNotice + confirmation('1'), 0x40, mixer_writes(0x220, 0x40)},
      // The terminal is 26 columns wide, so the number no longer fits after the text: the
      // line end between them shows that pipvol took the console path, not the redirected one.
      {"on the serial console", 0x220, kCard220, "2", true, "PC speaker volume set to\r\n 2 \r\n",
       0x80, mixer_writes(0x220, 0x80)},
      {"card and BLASTER at 0x240", 0x240, "A240 I7 D1 H5 P330 T6", "3", false, confirmation('3'),
       0xC0, mixer_writes(0x240, 0xC0)},
      // The writes go to ports where nothing answers; the card keeps the sentinel.
      {"card at 0x240, BLASTER at 0x220", 0x240, kCard220, "1", false, confirmation('1'),
       kSentinel, mixer_writes(0x220, 0x40, "io")},
  };
  return table;
}

unsigned case_id(size_t index) { return static_cast<unsigned>(index + 1); }

// What the guest and QEMU's trace tell about one case.
struct CaseResult {
  bool reported = false;
  int status = -1;
  unsigned before = 0;
  unsigned after = 0;
  std::string out;
  std::string err;
  std::string console;
  bool bracketed = false;  // both markers seen in the trace
  std::vector<PortWrite> writes;
};

std::map<unsigned, CaseResult> results;    // by case id
std::map<unsigned, unsigned> reset_values;  // by card
std::map<unsigned, bool> boot_done;         // by card

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

unsigned byte_value(const std::string& text) {
  return static_cast<unsigned>(strtoul(text.c_str(), nullptr, 16));
}

std::string hex_name(unsigned card) {
  char name[16];
  snprintf(name, sizeof name, "0x%x", card);
  return name;
}

// The guest's report lines: "boot CARD reset 0xNN", "boot CARD done", "case ID status S
// before 0xNN after 0xNN", "case ID out HEX", "case ID err HEX"; and the raw bytes between
// "console-begin ID" and "console-end ID".
void read_serial_log(unsigned card) {
  std::string log = read_file("serial-" + hex_name(card) + ".log");
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string kind, subject, key, value;
    words >> kind >> subject >> key;
    if (kind == "boot") {
      unsigned boot_card = static_cast<unsigned>(strtoul(subject.c_str(), nullptr, 16));
      if (key == "reset" && words >> value) reset_values[boot_card] = byte_value(value);
      if (key == "done") boot_done[boot_card] = true;
    } else if (kind == "case") {
      CaseResult& result = results[static_cast<unsigned>(strtoul(subject.c_str(), nullptr, 10))];
      if (key == "status") {
        std::string before_word, before, after_word, after;
        words >> result.status >> before_word >> before >> after_word >> after;
        result.before = byte_value(before);
        result.after = byte_value(after);
        result.reported = true;
      } else if (key == "out" || key == "err") {
        words >> value;  // nothing after the key: the file was empty
        (key == "out" ? result.out : result.err) = from_hex(value);
      }
    }
  }
  for (size_t i = 0; i < cases().size(); ++i) {
    std::string begin = "console-begin " + std::to_string(case_id(i)) + "\r\n";
    std::string end = "console-end " + std::to_string(case_id(i)) + "\r\n";
    size_t from = log.find(begin);
    size_t to = log.find(end);
    if (from != std::string::npos && to != std::string::npos && to > from) {
      from += begin.size();
      results[case_id(i)].console = log.substr(from, to - from);
    }
  }
}

// Between a case's markers the guest kernel itself writes its local APIC (an interrupt's
// end) and, when output goes to the console, the serial port. Every other write there,
// whichever device or empty port it reaches, counts as the program's.
bool kernel_traffic(const char* device) {
  return strcmp(device, "apic-msi") == 0 || strcmp(device, "serial") == 0;
}

// QEMU's trace lines "memory_region_ops_write cpu 0 mr 0x... addr 0x224 value 0x3b size 1
// name 'sb16'": the writes of each case, from its start marker to its end marker.
void read_trace(unsigned card) {
  std::ifstream trace("trace-" + hex_name(card) + ".log");
  std::string line;
  unsigned open_case = 0;
  while (std::getline(trace, line)) {
    size_t at = line.find("memory_region_ops_write ");
    if (at == std::string::npos) continue;
    unsigned address = 0, value = 0, size = 0;
    char device[64] = "";
    if (sscanf(line.c_str() + at,
               "memory_region_ops_write cpu %*d mr %*s addr 0x%x value 0x%x size %u name '%63[^']'",
               &address, &value, &size, device) != 4) {
      continue;
    }
    if (strcmp(device, "isa-debugcon") == 0) {
      if (value < kEndMarkerOffset) {
        open_case = value;
      } else if (value - kEndMarkerOffset == open_case) {
        results[open_case].bracketed = true;
        open_case = 0;
      }
    } else if (open_case != 0 && !kernel_traffic(device)) {
      results[open_case].writes.push_back(PortWrite{address, value, device});
    }
  }
}

int run(const std::vector<std::string>& command) {
  pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_cases(const std::string& path) {
  std::ofstream out(path);
  for (size_t i = 0; i < cases().size(); ++i) {
    const VmCase& vm_case = cases()[i];
    out << hex_name(vm_case.card) << '|' << case_id(i) << '|'
        << (vm_case.on_console ? "console" : "file") << '|'
        << (vm_case.blaster ? vm_case.blaster : "-") << '|' << vm_case.arguments << '\n';
  }
}

TEST(LinuxVm, EveryBootRanEveryCase) {
  for (unsigned card : {0x220u, 0x240u}) {
    SCOPED_TRACE(hex_name(card));
    EXPECT_TRUE(boot_done[card]) << "the guest did not reach its end; QEMU said:\n"
                                 << read_file("qemu-" + hex_name(card) + ".log");
    // The card is there, and nothing in the guest but the cases writes the mixer.
    EXPECT_EQ(reset_values[card], kResetSpeakerRegister);
  }
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_TRUE(results[case_id(i)].reported);
    // The probe reads back what it wrote: the register path itself works.
    EXPECT_EQ(results[case_id(i)].before, kSentinel);
  }
}

TEST(LinuxVm, OutputAndExitStatus) {
  for (size_t i = 0; i < cases().size(); ++i) {
    const VmCase& vm_case = cases()[i];
    const CaseResult& result = results[case_id(i)];
    SCOPED_TRACE(vm_case.name);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(vm_case.on_console ? result.console : result.out, vm_case.output);
    if (vm_case.on_console) {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(LinuxVm, SpeakerRegisterReadBack) {
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_EQ(results[case_id(i)].after, cases()[i].speaker_register);
  }
}

TEST(LinuxVm, PortWritesInTheTrace) {
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_TRUE(results[case_id(i)].bracketed) << "the markers are missing from the trace";
    EXPECT_EQ(results[case_id(i)].writes, cases()[i].writes);
  }
}

// One line a case, for the record: what the register held before and after, and the writes.
void print_summary() {
  for (size_t i = 0; i < cases().size(); ++i) {
    const CaseResult& result = results[case_id(i)];
    std::ostringstream writes;
    for (const PortWrite& write : result.writes) writes << "; " << write;
    printf("linux-vm: %-35s card %s  register 0x%02X -> 0x%02X  exit %d%s\n", cases()[i].name,
           hex_name(cases()[i].card).c_str(), result.before, result.after, result.status,
           result.writes.empty() ? "; no port write" : writes.str().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* required = getenv("PIPVOL_REQUIRE_LINUX_VM");
  bool must_run = required != nullptr && strcmp(required, "1") == 0;

  // A private folder, so that this suite runs beside any other test.
  std::string pattern = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") +
                        "/pipvol-linux-vm.XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    perror("linux-vm: mkdtemp");
    return 1;
  }
  const std::string work = pattern;
  write_cases(work + "/cases");
  int status = run({"bash", LINUX_VM_SCRIPTS "/run-boots", work, LINUX_VM_CACHE,
                    PIPVOL_EXECUTABLE, MIXER_PROBE});
  if (status == kSkipped) {
    std::filesystem::remove_all(work);
    if (must_run) {
      printf("linux-vm: PIPVOL_REQUIRE_LINUX_VM=1, so a skip is a failure\n");
      return 1;
    }
    return kSkipped;
  }
  if (status != 0) {
    printf("linux-vm: run-boots failed with status %d; its files are in %s\n", status,
           work.c_str());
    return 1;
  }
  if (chdir(work.c_str()) != 0) return 1;
  for (unsigned card : {0x220u, 0x240u}) {
    read_serial_log(card);
    read_trace(card);
  }
  int failed = RUN_ALL_TESTS();
  print_summary();
  if (failed) {
    printf("linux-vm: the guest's serial logs and QEMU's traces are in %s\n", work.c_str());
  } else {
    std::filesystem::remove_all(work);
  }
  return failed;
}
