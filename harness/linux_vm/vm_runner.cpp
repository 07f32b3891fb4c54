// build/pipvol in a Linux guest under QEMU: the cases out, the reports and traces in.
// native: may use the C and C++ libraries and start processes.
#include "harness/linux_vm/vm_runner.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/native/files.h"

namespace {

constexpr unsigned kEndMarkerOffset = 128;  // keep in step with guest-init
constexpr int kSkipped = 77;                // keep in step with run-boots

unsigned case_id(size_t index) { return static_cast<unsigned>(index + 1); }

std::string from_hex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(strtoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

unsigned byte_value(const std::string& text) { return static_cast<unsigned>(strtoul(text.c_str(), nullptr, 16)); }

VmResult* result_of(VmBoots& boots, unsigned id) {
  return id >= 1 && id <= boots.results.size() ? &boots.results[id - 1] : nullptr;
}

// The guest's report lines: "boot NAME reset 0xNN", "boot NAME driver 0xNN", "boot NAME
// cards HEX", "boot NAME done", "case ID status S before 0xNN after 0xNN", "case ID control
// V", "case ID out HEX", "case ID err HEX"; and the raw bytes between "console-begin ID"
// and "console-end ID".
void read_serial_log(VmBoots& boots, const VmBoot& boot) {
  std::string log = read_file(boots.work + "/serial-" + boot.name() + ".log");
  boots.serial_logs[boot] = log;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string kind, subject, key, value;
    words >> kind >> subject >> key;
    if (kind == "boot") {
      if (subject != boot.name()) continue;
      if (key == "reset" && words >> value) boots.reset_values[boot] = byte_value(value);
      if (key == "driver" && words >> value) boots.driver_values[boot] = byte_value(value);
      if (key == "cards" && words >> value) boots.sound_cards[boot] = from_hex(value);
      if (key == "done") boots.boot_done[boot] = true;
    } else if (kind == "case") {
      VmResult* result = result_of(boots, static_cast<unsigned>(strtoul(subject.c_str(), nullptr, 10)));
      if (result == nullptr) continue;
      if (key == "status") {
        std::string before_word, before, after_word, after;
        words >> result->status >> before_word >> before >> after_word >> after;
        result->before = byte_value(before);
        result->after = byte_value(after);
        result->reported = true;
      } else if (key == "control") {
        words >> result->control;
      } else if (key == "out" || key == "err") {
        words >> value;  // nothing after the key: the file was empty
        (key == "out" ? result->out : result->err) = from_hex(value);
      }
    }
  }
  for (size_t i = 0; i < boots.results.size(); ++i) {
    std::string begin = "console-begin " + std::to_string(case_id(i)) + "\r\n";
    std::string end = "console-end " + std::to_string(case_id(i)) + "\r\n";
    size_t from = log.find(begin);
    size_t to = log.find(end);
    if (from != std::string::npos && to != std::string::npos && to > from) {
      from += begin.size();
      boots.results[i].console = log.substr(from, to - from);
    }
  }
}

// Between a run's markers the guest kernel itself writes its local APIC (an interrupt's
// end) and, when output goes to the console, the serial port. Every other write there,
// whichever device or empty port it reaches, counts as the program's.
bool kernel_traffic(const char* device) { return strcmp(device, "apic-msi") == 0 || strcmp(device, "serial") == 0; }

// QEMU's trace lines "memory_region_ops_write cpu 0 mr 0x... addr 0x224 value 0x3b size 1
// name 'sb16'": the writes of each run, from its start marker to its end marker.
void read_trace(VmBoots& boots, const VmBoot& boot) {
  std::ifstream trace(boots.work + "/trace-" + boot.name() + ".log");
  std::string line;
  unsigned open_case = 0;
  while (std::getline(trace, line)) {
    size_t at = line.find("memory_region_ops_write ");
    if (at == std::string::npos) continue;
    unsigned address = 0, value = 0, size = 0;
    char device[64] = "";
    if (sscanf(line.c_str() + at, "memory_region_ops_write cpu %*d mr %*s addr 0x%x value 0x%x size %u name '%63[^']'",
               &address, &value, &size, device) != 4) {
      continue;
    }
    if (strcmp(device, "isa-debugcon") == 0) {
      if (value < kEndMarkerOffset) {
        open_case = value;
      } else if (value - kEndMarkerOffset == open_case) {
        if (VmResult* result = result_of(boots, open_case)) result->bracketed = true;
        open_case = 0;
      }
    } else if (open_case != 0 && !kernel_traffic(device)) {
      if (VmResult* result = result_of(boots, open_case)) result->writes.push_back(VmPortWrite{address, value, device});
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

const char* user_name(VmUser user) {
  switch (user) {
    case VmUser::kRoot:
      return "root";
    case VmUser::kAudio:
      return "audio";
    case VmUser::kPlain:
      return "plain";
    case VmUser::kRawIo:
      return "rawio";
  }
  return "?";
}

const char* proc_name(VmProc proc) {
  switch (proc) {
    case VmProc::kMounted:
      return "proc";
    case VmProc::kNone:
      return "none";
    case VmProc::kCardsFolder:
      return "cards-folder";
    case VmProc::kNoDevices:
      return "no-devices";
    case VmProc::kLongCardList:
      return "long-cards";
  }
  return "?";
}

// One line a run for the guest's /init:
// boot|id|user|console or file|preset|locked or -|proc, none, cards-folder, no-devices or long-cards|
// added control or -|
// BLASTER or -|arguments.
std::string case_list(const std::vector<VmRun>& runs) {
  std::ostringstream out;
  for (size_t i = 0; i < runs.size(); ++i) {
    const VmRun& vm_run = runs[i];
    out << vm_run.boot.name() << '|' << case_id(i) << '|' << user_name(vm_run.user) << '|'
        << (vm_run.on_console ? "console" : "file") << '|' << hex_name(vm_run.preset) << '|'
        << (vm_run.control_locked ? "locked" : "-") << '|' << proc_name(vm_run.proc) << '|'
        << (vm_run.added_control ? vm_run.added_control : "-") << '|' << (vm_run.blaster ? vm_run.blaster : "-")
        << '|' << vm_run.arguments << '\n';
  }
  return out.str();
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const VmPortWrite& write) {
  char text[64];
  snprintf(text, sizeof text, "0x%02X to 0x%03X (%s)", write.value, write.port, write.device.c_str());
  return out << text;
}

std::string VmBoot::name() const {
  return std::string(guest == Guest::kAmd64 ? "amd64" : "i386") + (driver ? "-sb16-" : "-") + hex_name(card);
}

std::string hex_name(unsigned card) {
  char name[16];
  snprintf(name, sizeof name, "0x%x", card);
  return name;
}

VmBoots run_in_linux_vm(const std::vector<VmRun>& runs) {
  VmBoots boots;
  // A private folder, so that this suite runs beside any other test.
  boots.work = make_temporary_folder("pipvol-linux-vm.");
  if (boots.work.empty()) {
    boots.message = std::string("no temporary folder: ") + strerror(errno);
    return boots;
  }
  if (runs.size() >= kEndMarkerOffset) {
    boots.message = "more runs than the markers can tell apart";
    return boots;
  }
  boots.results.resize(runs.size());
  write_file(boots.work + "/cases", case_list(runs));
  int status = run({"bash", LINUX_VM_SCRIPTS "/run-boots", boots.work, LINUX_VM_CACHE, PIPVOL_EXECUTABLE, MIXER_PROBE,
                    PIPVOL_I386, MIXER_PROBE_I386, RUN_AS_I386});
  if (status == kSkipped) {
    boots.outcome = VmBoots::Outcome::kSkipped;
    boots.message = read_file(boots.work + "/skipped");
    return boots;
  }
  if (status != 0) {
    boots.message = "run-boots failed with status " + std::to_string(status) + "; its files are in " + boots.work;
    return boots;
  }
  boots.outcome = VmBoots::Outcome::kRan;
  for (const VmRun& vm_run : runs) {
    const VmBoot& boot = vm_run.boot;
    if (boots.qemu_logs.count(boot) != 0 || boots.skipped.count(boot) != 0) continue;
    std::string skipped = read_file(boots.work + "/skipped-" + boot.name());
    if (!skipped.empty()) {
      while (!skipped.empty() && skipped.back() == '\n') skipped.pop_back();
      boots.skipped[boot] = skipped;
      continue;
    }
    boots.qemu_logs[boot] = read_file(boots.work + "/qemu-" + boot.name() + ".log");
    read_serial_log(boots, boot);
    read_trace(boots, boot);
  }
  return boots;
}

void remove_work(const VmBoots& boots) {
  if (!boots.work.empty()) std::filesystem::remove_all(boots.work);
}
