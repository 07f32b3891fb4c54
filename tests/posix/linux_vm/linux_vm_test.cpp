// Linux VM suite: the native pipvol's ioperm/outb path on QEMU's SB16, as root in a guest
// running Debian's own kernel, with QEMU's trace of port writes as a witness from outside.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness/linux_vm/vm_runner.h"
#include "tests/fixtures/expected_text.h"

namespace {

constexpr unsigned kResetSpeakerRegister = 0x20;  // QEMU's SB16 after reset
constexpr unsigned kSentinel = kVmSentinel;
constexpr int kSkipped = 77;  // keep in step with CMakeLists.txt

struct VmCase {
  const char* name;
  VmRun run;
  std::string output;  // standard output, or what the serial log shows of the run
  unsigned speaker_register;
  std::vector<VmPortWrite> writes;
};

// The register number to the mixer address port, then the level byte to the data port.
std::vector<VmPortWrite> mixer_writes(unsigned base, unsigned level, const char* device = "sb16") {
  return {{base + 4, 0x3B, device}, {base + 5, level, device}};
}

const char kCard220[] = "A220 I5 D1 T3";

const std::vector<VmCase>& cases() {
  static const std::vector<VmCase> table = {
      {"level 0", {0x220, kCard220, "0"}, confirmation('0'), 0x00, mixer_writes(0x220, 0x00)},
      {"level 1", {0x220, kCard220, "1"}, confirmation('1'), 0x40, mixer_writes(0x220, 0x40)},
      {"level 2", {0x220, kCard220, "2"}, confirmation('2'), 0x80, mixer_writes(0x220, 0x80)},
      {"level 3", {0x220, kCard220, "3"}, confirmation('3'), 0xC0, mixer_writes(0x220, 0xC0)},
      {"9 is clamped to the loudest", {0x220, kCard220, "9"}, confirmation('3'), 0xC0, mixer_writes(0x220, 0xC0)},
      {"two characters get the usage text", {0x220, kCard220, "12"}, kUsage, kSentinel, {}},
      {"no BLASTER and no argument", {0x220, nullptr, ""}, kNoVariableNotice + kUsage, kSentinel, {}},
      {"no BLASTER: 0x220", {0x220, nullptr, "2"}, kNoVariableNotice + confirmation('2'), 0x80,
       mixer_writes(0x220, 0x80)},
      // Two address digits are no address: the notice, and the card at 0x220 is written.
      {"short address A22", {0x220, "A22 I5 D1 T3", "1"}, kNoAddressNotice + confirmation('1'), 0x40,
       mixer_writes(0x220, 0x40)},
      // The terminal is 26 columns wide, so the number no longer fits after the text: the
      // line end between them shows that pipvol took the console path, not the redirected one.
      {"on the serial console", {0x220, kCard220, "2", true}, "PC speaker volume set to\r\n 2 \r\n", 0x80,
       mixer_writes(0x220, 0x80)},
      {"card and BLASTER at 0x240", {0x240, "A240 I7 D1 H5 P330 T6", "3"}, confirmation('3'), 0xC0,
       mixer_writes(0x240, 0xC0)},
      // The writes go to ports where nothing answers; the card keeps the sentinel.
      {"card at 0x240, BLASTER at 0x220", {0x240, kCard220, "1"}, confirmation('1'), kSentinel,
       mixer_writes(0x220, 0x40, "io")},
  };
  return table;
}

VmBoots boots;

TEST(LinuxVm, EveryBootRanEveryCase) {
  for (unsigned card : {0x220u, 0x240u}) {
    SCOPED_TRACE(hex_name(card));
    EXPECT_TRUE(boots.boot_done[card]) << "the guest did not reach its end; QEMU said:\n" << boots.qemu_logs[card];
    // The card is there, and nothing in the guest but the cases writes the mixer.
    EXPECT_EQ(boots.reset_values[card], kResetSpeakerRegister);
  }
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_TRUE(boots.results[i].reported);
    // The probe reads back what it wrote: the register path itself works.
    EXPECT_EQ(boots.results[i].before, kSentinel);
  }
}

TEST(LinuxVm, OutputAndExitStatus) {
  for (size_t i = 0; i < cases().size(); ++i) {
    const VmCase& vm_case = cases()[i];
    const VmResult& result = boots.results[i];
    SCOPED_TRACE(vm_case.name);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(vm_case.run.on_console ? result.console : result.out, vm_case.output);
    if (vm_case.run.on_console) {
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(LinuxVm, SpeakerRegisterReadBack) {
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_EQ(boots.results[i].after, cases()[i].speaker_register);
  }
}

TEST(LinuxVm, PortWritesInTheTrace) {
  for (size_t i = 0; i < cases().size(); ++i) {
    SCOPED_TRACE(cases()[i].name);
    EXPECT_TRUE(boots.results[i].bracketed) << "the markers are missing from the trace";
    EXPECT_EQ(boots.results[i].writes, cases()[i].writes);
  }
}

// One line a case, for the record: what the register held before and after, and the writes.
void print_summary() {
  for (size_t i = 0; i < cases().size(); ++i) {
    const VmResult& result = boots.results[i];
    std::ostringstream writes;
    for (const VmPortWrite& write : result.writes) writes << "; " << write;
    printf("linux-vm: %-35s card %s  register 0x%02X -> 0x%02X  exit %d%s\n", cases()[i].name,
           hex_name(cases()[i].run.card).c_str(), result.before, result.after, result.status,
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
  if (boots.outcome == VmBoots::Outcome::kSkipped) {
    remove_work(boots);
    if (must_run) {
      printf("linux-vm: PIPVOL_REQUIRE_LINUX_VM=1, so a skip is a failure\n");
      return 1;
    }
    return kSkipped;
  }
  if (boots.outcome == VmBoots::Outcome::kFailed) {
    printf("linux-vm: %s\n", boots.message.c_str());
    return 1;
  }
  int failed = RUN_ALL_TESTS();
  print_summary();
  if (failed) {
    printf("linux-vm: the guest's serial logs and QEMU's traces are in %s\n", boots.work.c_str());
  } else {
    remove_work(boots);
  }
  return failed;
}
