// build/pipvol in a Linux guest under QEMU, with QEMU's SB16 at a chosen base: the boots
// (one per card base, every run of that base in it), what the guest reported of each run,
// and every port write QEMU's trace saw between the run's markers.
// native: may use the C and C++ libraries and start processes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

/// One run of pipvol in the guest.
struct VmRun {
  unsigned card;            // where QEMU's SB16 sits in this run's boot
  const char* blaster;      // nullptr: the environment is empty
  const char* arguments;    // split at blanks in the guest
  bool on_console = false;  // standard output and input are the guest's serial console
};

struct VmPortWrite {
  unsigned port;
  unsigned value;
  std::string device;  // QEMU's name for what took the write: "io" where no device sits

  bool operator==(const VmPortWrite& other) const {
    return port == other.port && value == other.value && device == other.device;
  }
};
std::ostream& operator<<(std::ostream& out, const VmPortWrite& write);

/// What the guest and QEMU's trace tell about one run.
struct VmResult {
  bool reported = false;
  int status = -1;
  unsigned before = 0;  // the speaker register after the probe set it, before the run
  unsigned after = 0;   // and after the run
  std::string out;
  std::string err;
  std::string console;     // console runs: what the serial console showed between markers
  bool bracketed = false;  // both markers seen in the trace
  std::vector<VmPortWrite> writes;
};

/// The register value the guest's probe writes before each run: neither QEMU's reset
/// value nor any level byte.
constexpr unsigned kVmSentinel = 0x5A;  // keep in step with guest-init

struct VmBoots {
  enum class Outcome { kRan, kSkipped, kFailed } outcome = Outcome::kFailed;
  std::string message;                       // why it was skipped or failed
  std::string work;                          // the folder of the logs and traces
  std::vector<VmResult> results;             // one a run, in the order given
  std::map<unsigned, unsigned> reset_values;  // the speaker register at boot, by card
  std::map<unsigned, bool> boot_done;         // the guest reached its end, by card
  std::map<unsigned, std::string> qemu_logs;  // what QEMU printed, by card
};

/// Boots the guest once for each card base the runs name and runs them. Skipped (with
/// the reason) where QEMU or the kernel cannot be had.
VmBoots run_in_linux_vm(const std::vector<VmRun>& runs);

/// Removes the boots' folder of logs and traces.
void remove_work(const VmBoots& boots);

std::string hex_name(unsigned card);
