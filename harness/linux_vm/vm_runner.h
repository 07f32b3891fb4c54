// build/pipvol in Linux guests under QEMU, with QEMU's SB16 at a chosen base: the boots
// (one per guest, card base and driver, every run of that boot in it), what the guest
// reported of each run, and every port write QEMU's trace saw between the run's markers.
// native: may use the C and C++ libraries and start processes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <vector>

/// One boot of a guest: which kernel, where QEMU's SB16 sits, and whether the kernel's
/// own SB16 driver is loaded for it.
struct VmBoot {
  enum class Guest {
    kAmd64,  // Debian's amd64 kernel (no ISA sound driver) and build/pipvol
    kI386,   // Debian's i386 686 kernel, with snd-sb16 at hand, and an i386 build of pipvol
  } guest;
  unsigned card;
  // snd-sb16 loaded at the card's base, and snd-adlib for an AdLib card at 0x2c0, with
  // udev's modes on /dev/snd (i386 only)
  bool driver = false;

  std::string name() const;  // "amd64-0x220", "i386-sb16-0x220": keep in step with run-boots
  bool operator<(const VmBoot& other) const { return name() < other.name(); }
};

/// Who runs pipvol in the guest.
enum class VmUser {
  kRoot,
  kAudio,  // a user in group audio, as udev's rules let open /dev/snd/*
  kPlain,  // a user in no group but their own and users
  kRawIo,  // a user not in group audio with CAP_SYS_RAWIO alone: ioperm, but not /proc/ioports' addresses
};

/// What pipvol finds at /proc: the guest's own, or, in a root of its own (root only),
/// nothing, or a folder where /proc/asound/cards should be a file, or the guest's own
/// /proc with no /dev beside it; or the guest's own with a card list as long as a machine
/// with every card the kernel allows has it (over 16 KiB), the guest's own cards last.
enum class VmProc { kMounted, kNone, kCardsFolder, kNoDevices, kLongCardList };

/// One run of pipvol in the guest.
struct VmRun {
  VmBoot boot;
  const char* blaster;      // nullptr: the environment is empty
  const char* arguments;    // split at blanks in the guest
  bool on_console = false;  // standard output and input are the guest's serial console
  VmUser user = VmUser::kRoot;
  unsigned preset = 0x5A;  // the speaker register before the run, written by the probe
  bool control_locked = false;  // another process holds the driver's lock on the control
  VmProc proc = VmProc::kMounted;
  // Boots with the driver: a Beep Volume control added to the AdLib card for this run, as
  // the probe's "add" takes it ("integer 2 0 3 rw": type, channels, range, access), whose
  // value `control` then reports; nullptr for none.
  const char* added_control = nullptr;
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
  // boots with the driver: the values of the SB16's control (or of the added one) after
  // the run, "0" to "3" a channel, joined by commas
  std::string control;
  std::string out;
  std::string err;
  std::string console;     // console runs: what the serial console showed between markers
  bool bracketed = false;  // both markers seen in the trace
  std::vector<VmPortWrite> writes;
};

/// The register value the guest's probe writes before each run unless the run says
/// otherwise: neither QEMU's reset value nor any level byte.
constexpr unsigned kVmSentinel = 0x5A;

struct VmBoots {
  enum class Outcome { kRan, kSkipped, kFailed } outcome = Outcome::kFailed;
  std::string message;                              // why it was skipped or failed
  std::string work;                                 // the folder of the logs and traces
  std::vector<VmResult> results;                    // one a run, in the order given
  std::map<VmBoot, std::string> skipped;            // boots that could not be had, and why
  std::map<VmBoot, unsigned> reset_values;          // the speaker register at boot
  std::map<VmBoot, unsigned> driver_values;         // and after the driver was loaded
  std::map<VmBoot, std::string> sound_cards;        // /proc/asound/cards once the driver was loaded
  std::map<VmBoot, bool> boot_done;                 // the guest reached its end
  std::map<VmBoot, std::string> qemu_logs;          // what QEMU printed
  std::map<VmBoot, std::string> serial_logs;        // the guest's serial console, a panic included
};

/// Boots each guest once for each boot the runs name and runs them, all boots at once.
/// Skipped (with the reason) where QEMU cannot be had; a boot whose kernel or programs
/// cannot be had is named in `skipped` and its runs are not reported.
VmBoots run_in_linux_vm(const std::vector<VmRun>& runs);

/// Removes the boots' folder of logs and traces.
void remove_work(const VmBoots& boots);

std::string hex_name(unsigned card);
