// The DOSBox suite's output, devices and lost output: redirected runs at the SB16's base
// and at another, what the native build prints for the same, handle 1 as a character
// device or a file on another drive, and writes DOS does not take in full.
#include <string>
#include <utility>
#include <vector>

#include "harness/native/native_run.h"
#include "tests/host/dos/dosbox_suite.h"

namespace {

// Redirected runs at base 0x220: what PIPVOL prints and what the mixer holds after.
struct Expectation {
  DosCase run;
  std::string output;
  int mixer;  // kSentinel: untouched
};

const std::vector<Expectation>& redirected_table() {
  static const std::vector<Expectation> table = {
      {{.name = "NOVAR", .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "LEVEL0", .environment = {kSb}, .tail = " 0"}, confirmation('0'), 0x00},
      {{.name = "LEVEL1", .environment = {kSb}, .tail = " 1"}, confirmation('1'), 0x40},
      {{.name = "LEVEL2", .environment = {kSb}, .tail = " 2"}, confirmation('2'), 0x80},
      {{.name = "LEVEL3", .environment = {kSb}, .tail = " 3"}, confirmation('3'), 0xC0},
      {{.name = "CLAMP9", .environment = {kSb}, .tail = " 9"}, confirmation('3'), 0xC0},
      {{.name = "HYPHEN", .environment = {kSb}, .tail = " -"}, confirmation('0'), 0x00},
      {{.name = "LETTER", .environment = {kSb}, .tail = " q"}, confirmation('3'), 0xC0},
      {{.name = "BLANKS3", .environment = {kSb}, .tail = "   3"}, confirmation('3'), 0xC0},
      {{.name = "USAGE", .environment = {kSb}, .tail = ""}, kUsage, kSentinel},
      {{.name = "USAGENO", .tail = ""}, kNoVariable + kUsage, kSentinel},
      {{.name = "TWOCHARS", .environment = {kSb}, .tail = " 12"}, kUsage, kSentinel},
      {{.name = "TRAILING", .environment = {kSb}, .tail = " 2 "}, kUsage, kSentinel},
      {{.name = "SLASHQ", .environment = {kSb}, .tail = " /?"}, kUsage, kSentinel},
      // A base that is not DOSBox's: the writes go elsewhere.
      {{.name = "OTHER", .environment = {"BLASTER=A260 I5 D1 T3"}, .tail = " 2"}, confirmation('2'), kSentinel},
      // Environment blocks that SET cannot make.
      {{.name = "LOWER", .environment = {"blaster=A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "BLANKEQ", .environment = {"BLASTER =A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "NAMEX", .environment = {"BLASTERX=A260 I5 D1 T3"}, .tail = " 2"}, kNoVariable + confirmation('2'), 0x80},
      {{.name = "TWOFIRST", .environment = {kSb, "BLASTER=A260 I5 D1 T3"}, .tail = " 1"}, confirmation('1'), 0x40},
      {{.name = "TWOOTHER", .environment = {"BLASTER=A260 I5 D1 T3", kSb}, .tail = " 1"}, confirmation('1'), kSentinel},
      {{.name = "SHORTA", .environment = {"BLASTER=T6 D1 I5 A22"}, .tail = " 2"}, kNoAddress + confirmation('2'), 0x80},
      {{.name = "TOOSHORT", .environment = {"BLASTER=A220"}, .tail = ""}, kTooShortNotice + kUsage, kSentinel},
      {{.name = "SPACEVAL", .environment = {"PATH=Z:\\", "BLASTER= A220 I5 D1"}, .tail = ""}, kUsage, kSentinel},
      // The environment DOSBox's own shell gives, as the demo passes it on: its BLASTER
      // names this session's card, so no notice and the register is written.
      {{.name = "INHERIT", .tail = " 2", .directives = "INHERIT\r\n"}, confirmation('2'), 0x80},
  };
  return table;
}

// Output that DOS does not take in full: from a chosen write to handle 1 on, every write
// answers as on a full disk (carry clear, no byte written: error 0) or fails (carry set,
// error 5, access denied). Real kernels give the first on a full disk; DOSBox answers such
// a write with success, so only the strict DOS shows it.
struct LostOutputCase {
  DosCase run;
  std::string output;  // what reached the file before the loss
  int mixer;           // the port writes come before the confirmation, after the notice
};

const std::vector<LostOutputCase>& lost_output_table() {
  static const std::vector<LostOutputCase> table = [] {
    std::vector<LostOutputCase> rows;
    for (const std::pair<char, int>& loss : {std::pair<char, int>{'D', 0}, {'E', 5}}) {
      const char kind = loss.first;
      const int error = loss.second;
      auto lost_from = [&](int write) {
        char line[32];
        std::snprintf(line, sizeof line, "LOST %X %X\r\n", write, error);
        return std::string(line);
      };
      auto name = [&](const char* place) { return std::string("L") + kind + place; };
      rows.push_back({{.name = name("NOTE"), .tail = " 2", .directives = lost_from(5)}, "No B", 0x80});
      rows.push_back(
          {{.name = name("CONF"), .environment = {kSb}, .tail = " 2", .directives = lost_from(10)}, "PC speake", 0x80});
      // Only the line's last byte is lost.
      rows.push_back({{.name = name("LAST"), .environment = {kSb}, .tail = " 2", .directives = lost_from(29)},
                      kConfirmation2.substr(0, 28), 0x80});
      rows.push_back(
          {{.name = name("USE"), .environment = {kSb}, .tail = "", .directives = lost_from(30)}, kUsageStart, kSentinel});
    }
    return rows;
  }();
  return table;
}

// Handle 1 as other character devices: NUL (as DOSBox's own answers, bit 2) goes raw like
// a printer; a device that says it is the console's input or output (bit 0 or 1) is the
// console, where PIPVOL writes to the screen and leaves the mode alone.
struct DeviceCase {
  DosCase run;
  int device;
  bool console;
};

const std::vector<DeviceCase>& device_table() {
  static const std::vector<DeviceCase> table = {
      {{.name = "NULDEV", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 8084\r\n"}, 0x8084, false},
      {{.name = "CONIN", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 80C1\r\n"}, 0x80C1, true},
      {{.name = "CONOUT", .environment = {kSb}, .tail = " 2", .directives = "DEVICE 80C2\r\n"}, 0x80C2, true},
  };
  return table;
}

// Files on drive D, drive C's folder mounted again: DOS puts a file's drive in bits 0-5 of
// its device information (3 for D), the bits where a character device says whether it is
// the console, so only bit 7 tells a file from the console. Output to such a file goes to
// the file; standard input from one is no console to wait at.
constexpr int kFileOnDriveD = 0x0003;

const DosCase kOutputOnDriveD{.name = "FILED", .environment = {kSb}, .tail = " 2", .output_drive = "D:"};

}  // namespace

const std::vector<std::string> kMountDriveD = {"MOUNT D ."};

std::vector<DosCase> redirected_cases() {
  std::vector<DosCase> cases;
  for (const Expectation& e : redirected_table()) cases.push_back(e.run);
  return cases;
}

DosCase typical_case() {
  return {.name = "TYPICAL", .environment = {"BLASTER=A240 I7 D1 H5 P330 T6"}, .tail = " 2"};
}

std::vector<DosCase> lost_output_cases() { return with_break_checking_on_and_off(lost_output_table()); }

std::vector<DosCase> device_cases() {
  std::vector<DosCase> cases;
  for (const DeviceCase& c : device_table()) cases.push_back(c.run);
  cases.push_back(kOutputOnDriveD);
  return cases;
}

namespace {

TEST_F(PipvolInDosbox, TypicalRunSetsTheRegisterAtTheBlasterBase) {
  const DosRun& r = run("TYPICAL");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, confirmation('2'));
  EXPECT_EQ(r.output.size(), 29u);
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(PipvolInDosbox, RedirectedRunsPrintAndWriteTheMixer) {
  for (const Expectation& e : redirected_table()) {
    SCOPED_TRACE(e.run.name);
    const DosRun& r = run(e.run.name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, e.output);
    EXPECT_EQ(r.mixer, e.mixer);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.termination, 0);
  }
}

TEST_F(PipvolInDosbox, NativeBuildPrintsTheSameBytes) {
  // The level branch aside: the native build is refused port access here.
  for (const Expectation& e : redirected_table()) {
    if (e.mixer != kSentinel || e.output.find("PC speaker") != std::string::npos) continue;
    SCOPED_TRACE(e.run.name);
    std::vector<std::string> arguments;
    if (!e.run.tail.empty()) arguments.push_back(e.run.tail.substr(1));  // after its blank
    Outcome native = run_native(PIPVOL_EXECUTABLE, e.run.environment, arguments);
    EXPECT_EQ(native.out, run(e.run.name).output);
    EXPECT_EQ(native.status, 0);
  }
}

TEST_F(PipvolInDosbox, OnlyCharacterDevicesOtherThanTheConsoleGoRaw) {
  for (const DeviceCase& c : device_table()) {
    SCOPED_TRACE(c.run.name);
    const DosRun& r = run(c.run.name);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, 0x80);
    EXPECT_EQ(r.device_before, c.device);
    EXPECT_EQ(r.device_after, c.device);
    if (c.console) {
      EXPECT_EQ(r.output, "");  // on the screen
      EXPECT_EQ(r.device_sets, 0);
    } else {
      EXPECT_EQ(r.output, kConfirmation2);
      EXPECT_EQ(r.device_at_write, c.device | kRawBit);
    }
  }
}

TEST_F(PipvolInDosbox, OutputToAFileOnAnyDriveIsRedirected) {
  const DosRun& r = run(kOutputOnDriveD.name);
  EXPECT_EQ(r.device_before, kFileOnDriveD);
  EXPECT_EQ(r.output, kConfirmation2);
  EXPECT_EQ(r.device_sets, 0);
  EXPECT_EQ(r.device_after, kFileOnDriveD);
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
}

// A run whose output DOS did not take in full ends with status 1, with the level set when
// the port writes came first and the output as far as it got; the run ends as any other.
TEST_F(PipvolInDosbox, LostOutputEndsWithStatusOne) {
  for (const LostOutputCase& c : lost_output_table()) {
    for (int checking : {1, 0}) {
      const std::string name = c.run.name + std::to_string(checking);
      SCOPED_TRACE(name);
      const DosRun& r = run(name);
      EXPECT_TRUE(r.started);
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.termination, 0);
      EXPECT_EQ(r.output, c.output);
      EXPECT_EQ(r.mixer, c.mixer);
      EXPECT_EQ(r.break_flags, checking == 1 ? "01 01" : "00 00");
      EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
      EXPECT_EQ(r.memory_after, r.memory_before);
      ASSERT_EQ(r.faults.size(), 7u);
      EXPECT_EQ(r.faults, std::vector<int>(7, 0));
      EXPECT_EQ(r.caller_calls, 0);
    }
  }
}

}  // namespace
