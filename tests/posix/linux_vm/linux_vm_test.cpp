// Linux VM suite: the native pipvol on QEMU's SB16 in guests running Debian's own kernels,
// with QEMU's trace of port writes as a witness from outside: its ioperm/outb path as root
// where no driver owns the card, and the kernel's SB16 driver's control, as root and as
// users, where one does.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness/linux_vm/vm_runner.h"
#include "harness/native/files.h"
#include "tests/fixtures/expected_text.h"

namespace {

constexpr unsigned kResetSpeakerRegister = 0x20;  // QEMU's SB16 after reset
constexpr unsigned kDriverSpeakerRegister = 0x00;  // what loading snd-sb16 leaves there
constexpr unsigned kSentinel = kVmSentinel;
constexpr int kSkipped = 77;  // keep in step with CMakeLists.txt

// The amd64 guest's kernel has no ISA sound driver: pipvol writes the ports, as root.
const VmBoot kAmd64At220{VmBoot::Guest::kAmd64, 0x220};
const VmBoot kAmd64At240{VmBoot::Guest::kAmd64, 0x240};
// The i386 guest, once with the kernel's own SB16 driver owning the card and once without.
const VmBoot kDriverAt220{VmBoot::Guest::kI386, 0x220, true};
const VmBoot kNoDriverAt220{VmBoot::Guest::kI386, 0x220, false};
const VmBoot kBoots[] = {kAmd64At220, kAmd64At240, kDriverAt220, kNoDriverAt220};

struct VmCase {
  const char* name;
  VmRun run;
  std::string output;  // standard output, or what the serial log shows of the run
  unsigned speaker_register;
  std::vector<VmPortWrite> writes;
  std::string err = "";
  int status = 0;
  std::string control = "";  // boots with the driver: its control's value after the run
};

// The register number to the mixer address port, then the level byte to the data port.
std::vector<VmPortWrite> mixer_writes(unsigned base, unsigned level, const char* device = "sb16") {
  return {{base + 4, 0x3B, device}, {base + 5, level, device}};
}

// The driver's write of its control: it reads the register (selecting it through the
// address port), and as the level is new, selects it again and writes the byte, keeping
// the bits below the level's, which the presets leave clear.
std::vector<VmPortWrite> driver_writes(unsigned level) {
  return {{0x224, 0x3B, "sb16"}, {0x224, 0x3B, "sb16"}, {0x225, level, "sb16"}};
}

const char kCard220[] = "A220 I5 D1 T3";
const std::string kCard = "card 0: Sound Blaster 16 at 0x220, irq 5, dma 1&5";
const std::string kThroughControl =
    "pipvol: cannot set the speaker volume through /dev/snd/controlC0 (" + kCard + "): ";
const std::string kGroupAudio = "; members of group audio may use it (join it, then log in again)\n";

const std::string kUnsuitedAdLib =
    "pipvol: cannot set the speaker volume through /dev/snd/controlC1 (card 1: AdLib FM at 0x2c0): its control "
    "\"Beep Volume\" is no writable level of 0 to 3; pipvol writes no port while the card's driver owns them\n";

// The control's values as the probe reports them: `value` for each of `channels`.
std::string every_channel(const std::string& value, unsigned channels) {
  std::string values = value;
  for (unsigned i = 1; i < channels; ++i) values += "," + value;
  return values;
}

std::string ports_refused(const char* ports, const std::string& reason) {
  return std::string("pipvol: cannot write mixer ports ") + ports + ": " + reason + "\n";
}
const std::string kNoPermission = "Operation not permitted";
const std::string kAddressesHidden =
    "/proc/ioports shows this process no addresses (it shows them to root alone), so pipvol cannot tell whether a "
    "driver holds these";

// A run of pipvol through the driver: `level` set by `user`, from a preset of another
// level, so that the driver has to write.
VmCase through_driver(const char* name, VmUser user, const char* arguments, char digit) {
  unsigned level = static_cast<unsigned>(digit - '0') << 6;
  VmRun run{kDriverAt220, kCard220, arguments, false, user, (level + 0x40) & 0xC0};
  return VmCase{name, run, confirmation(digit), level, driver_writes(level), "", 0, std::string(1, digit)};
}

const std::vector<VmCase>& cases() {
  static const std::vector<VmCase> table = {
      {"level 0", {kAmd64At220, kCard220, "0"}, confirmation('0'), 0x00, mixer_writes(0x220, 0x00)},
      {"level 1", {kAmd64At220, kCard220, "1"}, confirmation('1'), 0x40, mixer_writes(0x220, 0x40)},
      {"level 2", {kAmd64At220, kCard220, "2"}, confirmation('2'), 0x80, mixer_writes(0x220, 0x80)},
      {"level 3", {kAmd64At220, kCard220, "3"}, confirmation('3'), 0xC0, mixer_writes(0x220, 0xC0)},
      {"9 is clamped to the loudest", {kAmd64At220, kCard220, "9"}, confirmation('3'), 0xC0,
       mixer_writes(0x220, 0xC0)},
      {"two characters get the usage text", {kAmd64At220, kCard220, "12"}, kUsage, kSentinel, {}},
      {"no BLASTER and no argument", {kAmd64At220, nullptr, ""}, kNoVariableNotice + kUsage, kSentinel, {}},
      {"no BLASTER: 0x220", {kAmd64At220, nullptr, "2"}, kNoVariableNotice + confirmation('2'), 0x80,
       mixer_writes(0x220, 0x80)},
      // Two address digits are no address: the notice, and the card at 0x220 is written.
      {"short address A22", {kAmd64At220, "A22 I5 D1 T3", "1"}, kNoAddressNotice + confirmation('1'), 0x40,
       mixer_writes(0x220, 0x40)},
      // The terminal is 26 columns wide, so the number no longer fits after the text: the
      // line end between them shows that pipvol took the console path, not the redirected one.
      {"on the serial console", {kAmd64At220, kCard220, "2", true}, "PC speaker volume set to\r\n 2 \r\n", 0x80,
       mixer_writes(0x220, 0x80)},
      {"card and BLASTER at 0x240", {kAmd64At240, "A240 I7 D1 H5 P330 T6", "3"}, confirmation('3'), 0xC0,
       mixer_writes(0x240, 0xC0)},
      // The writes go to ports where nothing answers; the card keeps the sentinel.
      {"card at 0x240, BLASTER at 0x220", {kAmd64At240, kCard220, "1"}, confirmation('1'), kSentinel,
       mixer_writes(0x220, 0x40, "io")},

      // The kernel's SB16 driver owns the card at 0x220: pipvol sets its control, as root
      // or as a member of group audio, and every write in the trace is the driver's own.
      through_driver("driver, root, level 0", VmUser::kRoot, "0", '0'),
      through_driver("driver, root, level 1", VmUser::kRoot, "1", '1'),
      through_driver("driver, root, level 2", VmUser::kRoot, "2", '2'),
      through_driver("driver, root, level 3", VmUser::kRoot, "3", '3'),
      through_driver("driver, group audio, level 0", VmUser::kAudio, "0", '0'),
      through_driver("driver, group audio, level 1", VmUser::kAudio, "1", '1'),
      through_driver("driver, group audio, level 2", VmUser::kAudio, "2", '2'),
      through_driver("driver, group audio, level 3", VmUser::kAudio, "3", '3'),
      through_driver("driver, root, q is clamped to the loudest", VmUser::kRoot, "q", '3'),
      through_driver("driver, group audio, / is clamped to mute", VmUser::kAudio, "/", '0'),
      // The notices and the usage text are the same whichever way the level goes.
      {"driver, group audio, no BLASTER",
       {kDriverAt220, nullptr, "2", false, VmUser::kAudio, 0x40}, kNoVariableNotice + confirmation('2'), 0x80,
       driver_writes(0x80), "", 0, "2"},
      {"driver, group audio, short address A22",
       {kDriverAt220, "A22 I5 D1 T3", "1", false, VmUser::kAudio, 0xC0}, kNoAddressNotice + confirmation('1'), 0x40,
       driver_writes(0x40), "", 0, "1"},
      {"driver, group audio, usage text", {kDriverAt220, kCard220, "12", false, VmUser::kAudio, 0x40}, kUsage, 0x40,
       {}, "", 0, "1"},
      {"driver, group audio, on the serial console", {kDriverAt220, kCard220, "2", true, VmUser::kAudio, 0x00},
       "PC speaker volume set to\r\n 2 \r\n", 0x80, driver_writes(0x80), "", 0, "2"},
      // A card list longer than any fixed buffer would hold, with the card at the base last:
      // read whole, it names the card, whose driver sets the level.
      {"driver, group audio, 256 cards",
       {.boot = kDriverAt220, .blaster = kCard220, .arguments = "2", .user = VmUser::kAudio, .preset = 0x40,
        .proc = VmProc::kLongCardList},
       confirmation('2'), 0x80, driver_writes(0x80), "", 0, "2"},
      // The control cannot be had: no port is written, whatever the process may do.
      {"driver, not in group audio", {kDriverAt220, kCard220, "2", false, VmUser::kPlain}, "", kSentinel, {},
       kThroughControl + "cannot open it: Permission denied" + kGroupAudio, 1, "1"},
      {"driver, CAP_SYS_RAWIO, not in group audio", {kDriverAt220, kCard220, "2", false, VmUser::kRawIo}, "",
       kSentinel, {}, kThroughControl + "cannot open it: Permission denied" + kGroupAudio, 1, "1"},
      // A root that shows the cards but no devices, as a container may: not even root may
      // then take the ports.
      {"driver, root, no /dev/snd",
       {.boot = kDriverAt220, .blaster = kCard220, .arguments = "2", .proc = VmProc::kNoDevices}, "", kSentinel, {},
       kThroughControl +
           "cannot open it: No such file or directory; pipvol writes no port while the card's driver owns them\n",
       1, "1"},
      {"driver, control locked by another process",
       {kDriverAt220, kCard220, "2", false, VmUser::kAudio, kSentinel, true}, "", kSentinel, {},
       kThroughControl + "the driver refused the write: Operation not permitted; another program may hold the control "
                         "locked\n",
       1, "1"},
      // BLASTER names another base than the card's: the ports, where they can be had.
      {"driver at 0x220, BLASTER at 0x240, root", {kDriverAt220, "A240 I7 D1 T6", "3"}, confirmation('3'), kSentinel,
       mixer_writes(0x240, 0xC0, "io"), "", 0, "1"},
      // The pair is granted once, for both its ports: the port after them is the driver's.
      {"driver at 0x220, BLASTER at 0x21A, root", {kDriverAt220, "A21A I5 D1 T3", "1"}, confirmation('1'), kSentinel,
       mixer_writes(0x21A, 0x40, "io"), "", 0, "1"},
      // The pair's second port is the driver's first: both ports are looked up.
      {"driver at 0x220, BLASTER at 0x21B, root", {kDriverAt220, "A21B I5 D1 T3", "1"}, "", kSentinel, {},
       ports_refused("0x21F and 0x220",
                     "SoundBlaster holds 0x220 to 0x22F (/proc/ioports), and no sound card says it sits at 0x21B "
                     "(/proc/asound/cards), so no driver can be asked to set them"),
       1, "1"},
      {"driver at 0x220, BLASTER at 0x240, group audio", {kDriverAt220, "A240 I7 D1 T6", "3", false, VmUser::kAudio},
       "", kSentinel, {}, ports_refused("0x244 and 0x245", kNoPermission), 1, "1"},
      {"driver at 0x220, BLASTER at 0x240, CAP_SYS_RAWIO", {kDriverAt220, "A240 I7 D1 T6", "3", false, VmUser::kRawIo},
       "", kSentinel, {}, ports_refused("0x244 and 0x245", kAddressesHidden), 1, "1"},
      // A card sits at the base, but its driver has no such control: nothing to write with.
      {"driver, BLASTER at the AdLib card, root", {kDriverAt220, "A2C0 I5 D1 T3", "2"}, "", kSentinel, {},
       "pipvol: cannot set the speaker volume through /dev/snd/controlC1 (card 1: AdLib FM at 0x2c0): it has no "
       "control \"Beep Volume\"; pipvol writes no port while the card's driver owns them\n",
       1, "1"},
      // A program may give a card a control of that name: only an integer of 0 to 3 that
      // can be written is the speaker's, and every channel it has is set.
      {"AdLib card, added boolean Beep Volume",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "2", .added_control = "boolean 1 0 1 rw"}, "",
       kSentinel, {}, kUnsuitedAdLib, 1, "0"},
      {"AdLib card, added Beep Volume of 0 to 15",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "2", .added_control = "integer 1 0 15 rw"}, "",
       kSentinel, {}, kUnsuitedAdLib, 1, "0"},
      {"AdLib card, added Beep Volume of 1 to 3",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "2", .added_control = "integer 1 1 3 rw"}, "",
       kSentinel, {}, kUnsuitedAdLib, 1, "0"},
      {"AdLib card, added read-only Beep Volume",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "2", .added_control = "integer 1 0 3 r"}, "",
       kSentinel, {}, kUnsuitedAdLib, 1, "0"},
      // No port is written, the SB16's register least of all: the added control has no
      // hardware behind it.
      {"AdLib card, added Beep Volume of two channels, group audio",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "2", .user = VmUser::kAudio,
        .added_control = "integer 2 0 3 rw"},
       confirmation('2'), kSentinel, {}, "", 0, "2,2"},
      // As many channels as a control can have, every one set.
      {"AdLib card, added Beep Volume of 128 channels",
       {.boot = kDriverAt220, .blaster = "A2C0 I5 D1 T3", .arguments = "3", .added_control = "integer 128 0 3 rw"},
       confirmation('3'), kSentinel, {}, "", 0, every_channel("3", 128)},
      // Inside the driver's ports, but at no card's base: whose they are cannot be told.
      {"driver at 0x220, BLASTER at 0x228, root", {kDriverAt220, "A228 I5 D1 T3", "2"}, "", kSentinel, {},
       ports_refused("0x22C and 0x22D",
                     "SoundBlaster holds 0x220 to 0x22F (/proc/ioports), and no sound card says it sits at 0x228 "
                     "(/proc/asound/cards), so no driver can be asked to set them"),
       1, "1"},

      // The same kernel without the driver: the ports, as on the amd64 guest.
      {"no driver, root, level 2", {kNoDriverAt220, kCard220, "2"}, confirmation('2'), 0x80,
       mixer_writes(0x220, 0x80)},
      {"no driver, root, level 0", {kNoDriverAt220, kCard220, "0"}, confirmation('0'), 0x00,
       mixer_writes(0x220, 0x00)},
      {"no driver, root, no BLASTER", {kNoDriverAt220, nullptr, "3"}, kNoVariableNotice + confirmation('3'), 0xC0,
       mixer_writes(0x220, 0xC0)},
      {"no driver, group audio", {kNoDriverAt220, kCard220, "2", false, VmUser::kAudio}, "", kSentinel, {},
       ports_refused("0x224 and 0x225", kNoPermission), 1},
      {"no driver, CAP_SYS_RAWIO", {kNoDriverAt220, kCard220, "2", false, VmUser::kRawIo}, "", kSentinel, {},
       ports_refused("0x224 and 0x225", kAddressesHidden), 1},
      // Root, but what /proc would tell cannot be read: no guess either.
      {"no driver, root, no /proc",
       {kNoDriverAt220, kCard220, "2", false, VmUser::kRoot, kSentinel, false, VmProc::kNone}, "", kSentinel, {},
       ports_refused("0x224 and 0x225",
                     "cannot read /proc/ioports to see whether a driver holds them: No such file or directory"),
       1},
      {"no driver, root, /proc/asound/cards a folder",
       {kNoDriverAt220, kCard220, "2", false, VmUser::kRoot, kSentinel, false, VmProc::kCardsFolder}, "", kSentinel, {},
       ports_refused("0x224 and 0x225",
                     "cannot read /proc/asound/cards to see whether a sound driver owns them: Is a directory"),
       1},
  };
  return table;
}

VmBoots boots;

bool booted(const VmBoot& boot) { return boots.skipped.count(boot) == 0; }

// Runs `check` for every case whose boot was had, under the case's name.
template <typename Check>
void for_each_case(Check check) {
  for (size_t i = 0; i < cases().size(); ++i) {
    if (!booted(cases()[i].run.boot)) continue;
    SCOPED_TRACE(cases()[i].name);
    check(cases()[i], boots.results[i]);
  }
}

TEST(LinuxVm, EveryBootRanEveryCase) {
  for (const VmBoot& boot : kBoots) {
    if (!booted(boot)) continue;
    SCOPED_TRACE(boot.name());
    EXPECT_TRUE(boots.boot_done[boot]) << "the guest did not reach its end; QEMU said:\n"
                                       << boots.qemu_logs[boot] << "and the serial console:\n"
                                       << boots.serial_logs[boot];
    // The card is there, and nothing in the guest but the cases and the driver writes the mixer.
    EXPECT_EQ(boots.reset_values[boot], kResetSpeakerRegister);
    if (boot.driver) {
      // The driver has the card: it set the register when it loaded, and names the base.
      EXPECT_EQ(boots.driver_values[boot], kDriverSpeakerRegister);
      EXPECT_EQ(boots.sound_cards[boot],
                " 0 [S16            ]: SB16 - Sound Blaster 16\n"
                "                      Sound Blaster 16 at 0x220, irq 5, dma 1&5\n"
                " 1 [FM             ]: adlib - AdLib FM\n"
                "                      AdLib FM at 0x2c0\n");
    }
  }
  for_each_case([](const VmCase& vm_case, const VmResult& result) {
    EXPECT_TRUE(result.reported);
    // The probe reads back what it wrote: the register path itself works.
    EXPECT_EQ(result.before, vm_case.run.preset);
  });
}

TEST(LinuxVm, OutputAndExitStatus) {
  for_each_case([](const VmCase& vm_case, const VmResult& result) {
    EXPECT_EQ(result.status, vm_case.status);
    EXPECT_EQ(result.err, vm_case.err);
    EXPECT_EQ(vm_case.run.on_console ? result.console : result.out, vm_case.output);
    if (vm_case.run.on_console) {
      EXPECT_EQ(result.out, "");
    }
  });
}

TEST(LinuxVm, SpeakerRegisterReadBack) {
  for_each_case([](const VmCase& vm_case, const VmResult& result) {
    EXPECT_EQ(result.after, vm_case.speaker_register);
    // Where the driver owns the card, its control reads back the level the register holds.
    EXPECT_EQ(result.control, vm_case.control);
  });
}

// As a user, pipvol may have no port: every write in the trace is the driver's. As root it
// could, so the trace's exact list of writes shows that it wrote none: its own pair would
// stand beside the driver's three.
TEST(LinuxVm, PortWritesInTheTrace) {
  for_each_case([](const VmCase& vm_case, const VmResult& result) {
    EXPECT_TRUE(result.bracketed) << "the markers are missing from the trace";
    EXPECT_EQ(result.writes, vm_case.writes);
  });
}

// The refusal a case expects on standard error, without its line end; empty, failing the
// test, when no case has that name.
std::string expected_refusal(const char* name) {
  for (const VmCase& vm_case : cases()) {
    if (strcmp(vm_case.name, name) == 0) return vm_case.err.substr(0, vm_case.err.find('\n'));
  }
  ADD_FAILURE() << "no case " << name;
  return "";
}

// The quoted refusal of README.md, or of the manual page's DIAGNOSTICS (whose later lines
// of one message are indented two blanks), that starts with `head`.
std::string quoted_refusal(const std::string& head, bool in_page) {
  std::istringstream text(read_file(in_page ? PIPVOL_MAN_PAGE : PIPVOL_README));
  std::string quoted;
  for (std::string line; std::getline(text, line);) {
    if (in_page && !quoted.empty()) {
      if (line.compare(0, 2, "  ") != 0) break;
      quoted += " " + line.substr(2);
    } else if (line.compare(0, (in_page ? 0 : 4) + head.size(), (in_page ? "" : "    ") + head) == 0) {
      quoted = line.substr(in_page ? 0 : 4);
      if (!in_page) break;
    }
  }
  return quoted;
}

// What README.md and the manual page quote of the refusals only these guests can give is
// what their cases see, which OutputAndExitStatus checks against the guests' runs.
TEST(LinuxVm, TheDocumentsQuoteTheRefusalsTheGuestsGive) {
  const std::string control = "pipvol: cannot set the speaker volume through /dev/snd/";
  const std::string ports = "pipvol: cannot write mixer ports ";
  for (bool in_page : {false, true}) {
    SCOPED_TRACE(in_page ? "pipvol.1" : "README.md");
    EXPECT_EQ(quoted_refusal(control, in_page), expected_refusal("driver, not in group audio"));
    EXPECT_EQ(quoted_refusal(ports, in_page), expected_refusal("no driver, group audio"));
  }
  // README's example of a driver holding the ports, cut short with "...".
  const std::string readme = read_file(PIPVOL_README);
  size_t at = readme.find("(`SoundBlaster holds ");
  ASSERT_NE(at, std::string::npos);
  std::string example = readme.substr(at + 2, readme.find("...`", at) - at - 2);
  for (char& c : example) c = c == '\n' ? ' ' : c;
  EXPECT_NE(expected_refusal("driver at 0x220, BLASTER at 0x228, root").find(example), std::string::npos)
      << example;
}

// One line a case, for the record: what the register held before and after, and the writes.
void print_summary() {
  for (size_t i = 0; i < cases().size(); ++i) {
    const VmResult& result = boots.results[i];
    if (!booted(cases()[i].run.boot)) continue;
    std::ostringstream writes;
    for (const VmPortWrite& write : result.writes) writes << "; " << write;
    printf("linux-vm: %-45s %-15s register 0x%02X -> 0x%02X  exit %d%s\n", cases()[i].name,
           cases()[i].run.boot.name().c_str(), result.before, result.after, result.status,
           result.writes.empty() ? "; no port write" : writes.str().c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* required = getenv("PIPVOL_REQUIRE_LINUX_VM");
  bool must_run = required != nullptr && strcmp(required, "1") == 0;

  std::vector<VmRun> runs;
  for (const VmCase& vm_case : cases()) runs.push_back(vm_case.run);
  boots = run_in_linux_vm(runs);
  if (boots.outcome == VmBoots::Outcome::kFailed) {
    printf("linux-vm: %s\n", boots.message.c_str());
    return 1;
  }
  // A guest that cannot be had leaves its cases out; where none can, the suite is skipped.
  for (const auto& [boot, reason] : boots.skipped) {
    printf("linux-vm: skipped: %s: %s\n", boot.name().c_str(), reason.c_str());
  }
  bool all_skipped = boots.outcome == VmBoots::Outcome::kSkipped || boots.skipped.size() == std::size(kBoots);
  if (must_run && (all_skipped || !boots.skipped.empty())) {
    printf("linux-vm: PIPVOL_REQUIRE_LINUX_VM=1, so a skip is a failure\n");
    remove_work(boots);
    return 1;
  }
  if (all_skipped) {
    remove_work(boots);
    return kSkipped;
  }
  int failed = RUN_ALL_TESTS();
  print_summary();
  if (failed) {
    printf("linux-vm: the guests' serial logs and QEMU's traces are in %s\n", boots.work.c_str());
  } else {
    remove_work(boots);
  }
  return failed;
}
