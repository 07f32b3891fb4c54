// The DOSBox suite's start-up and memory: the DOS versions refused and run, too little
// memory, small blocks below a pattern, the memory ladder, blocks at the memory check's
// edges, and junk in the registers and the direction flag at entry.
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness/elf/elf_symbols.h"
#include "tests/fixtures/least_dos.h"
#include "tests/host/dos/dosbox_suite.h"

namespace {

const std::string kLongTail = " " + std::string(125, 'x');
constexpr int kLadderSteps = 24;

std::string ladder_name(int step) {
  char name[16];
  std::snprintf(name, sizeof name, "LADDER%02X", step);
  return name;
}

// The place of a run-time error report: the offset of SSSS:OOOO, or -1.
int failure_offset(const std::string& output) {
  const std::string marker = " at address ";
  size_t at = output.find(marker);
  if (at == std::string::npos || output.size() < at + marker.size() + 9) return -1;
  return std::stoi(output.substr(at + marker.size() + 5, 4), nullptr, 16);
}

const std::string kJunkUpperHalves = hex_line("UPPER", 0xABCD);

// A symbol's value in PIPVOL.COM's linked image, or -1.
int image_symbol(const std::string& name) {
  static const std::map<std::string, uint32_t> symbols = elf_symbols(PIPVOL_COM_ELF);
  auto found = symbols.find(name);
  return found == symbols.end() ? -1 : static_cast<int>(found->second);
}

// The least block that passes the start-up's memory check: below 64 KiB the stack's top
// is the block's end, and the zero-initialised data and the least stack must fit below
// it. 0 when the image's symbols cannot be read.
int least_running_block() {
  int data_end = image_symbol("__bss_end"), reserve = image_symbol("STACK_RESERVE");
  if (data_end < 0 || reserve < 0) return 0;
  return (data_end + reserve + 15) / 16;
}

// A redirected run and all it must leave.
struct RunExpectation {
  DosCase run;
  std::string output;
  bool whole_output = true;  // false: the head of a run-time error report, its place after it
  int exit_status;
  int mixer;
  int block = -1;  // the program's block in paragraphs, -1: not pinned
};

DosCase in_block(const char* name, std::vector<std::string> environment, std::string tail, int paragraphs,
                 const std::string& more = "") {
  DosCase c{.name = name, .environment = std::move(environment), .tail = std::move(tail)};
  c.directives = hex_line("BLOCK", paragraphs) + more;
  return c;
}

// Blocks at the edges of the memory check: the least that runs and one paragraph less,
// and either side of 64 KiB, where the stack's top stops being the block's end.
const std::vector<RunExpectation>& exact_block_table() {
  static const std::vector<RunExpectation> table = [] {
    int least = least_running_block();
    // The usage text with no BLASTER takes no string space, which the least block may
    // lack.
    return std::vector<RunExpectation>{
        {.run = in_block("LEAST", {}, "", least),
         .output = kNoVariable + kUsage, .exit_status = 0, .mixer = kSentinel, .block = least},
        {.run = in_block("BELOW", {}, "", least - 1),
         .output = "Not enough memory\r\n", .exit_status = 1, .mixer = kSentinel, .block = least - 1},
        {.run = in_block("B0FFF", {kSb}, " 2", 0x0FFF),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x0FFF},
        {.run = in_block("B1000", {kSb}, " 2", 0x1000),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x1000},
        {.run = in_block("B1001", {kSb}, " 2", 0x1001),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x1001},
    };
  }();
  return table;
}

// Junk in the upper halves of the registers at EXEC, on each way through the program:
// the level and the usage text, the run-time error, a block below 64 KiB and the
// refusal.
const std::vector<RunExpectation>& junk_register_table() {
  static const std::vector<RunExpectation> table = [] {
    DosCase level{.name = "JUNKLVL", .environment = {kSb}, .tail = " 2"},
        usage{.name = "JUNKUSE", .environment = {kSb}, .tail = ""};
    DosCase error{.name = "JUNKOSS", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160};
    for (DosCase* c : {&level, &usage, &error}) c->directives = kJunkUpperHalves;
    int least = least_running_block();
    return std::vector<RunExpectation>{
        {.run = level, .output = confirmation('2'), .exit_status = 0, .mixer = 0x80},
        {.run = usage, .output = kUsage, .exit_status = 0, .mixer = kSentinel},
        {.run = error, .output = kReportHead, .whole_output = false, .exit_status = 1, .mixer = kSentinel},
        {.run = in_block("JUNKSML", {kSb}, " 2", 0x200, kJunkUpperHalves),
         .output = confirmation('2'), .exit_status = 0, .mixer = 0x80, .block = 0x200},
        {.run = in_block("JUNKNEM", {kSb}, " 2", least - 1, kJunkUpperHalves),
         .output = "Not enough memory\r\n", .exit_status = 1, .mixer = kSentinel, .block = least - 1},
    };
  }();
  return table;
}

// The direction flag set at EXEC: DOS does not promise it clear, and DOSBox passes on the
// caller's. The start-up clears the zero-initialised data with a string instruction.
const std::vector<RunExpectation>& direction_flag_table() {
  static const std::vector<RunExpectation> table = [] {
    DosCase level{.name = "DOWNLVL", .environment = {kSb}, .tail = " 2"}, usage{.name = "DOWNUSE", .tail = ""};
    for (DosCase* c : {&level, &usage}) c->directives = "DOWN\r\n";
    return std::vector<RunExpectation>{
        {.run = level, .output = confirmation('2'), .exit_status = 0, .mixer = 0x80},
        {.run = usage, .output = kNoVariable + kUsage, .exit_status = 0, .mixer = kSentinel},
    };
  }();
  return table;
}

std::vector<DosCase> cases_of(const std::vector<RunExpectation>& table) {
  std::vector<DosCase> cases;
  for (const RunExpectation& e : table) cases.push_back(e.run);
  return cases;
}

// A case file of one case under DOS `version` (major and minor, as VER SET takes them).
CaseFile under_dos(const std::string& version, DosCase c) {
  return CaseFile{.name = c.name, .cases = {std::move(c)}, .dos_version = version};
}

}  // namespace

DosCase out_of_string_space_case() {
  return {.name = "NOROOM", .environment = {kLongBlaster}, .tail = " 1", .memory = 0x160};
}

std::vector<CaseFile> dos_version_files() {
  return {under_dos("2 0", {.name = "DOS20", .environment = {kSb}, .tail = " 2"}),
          under_dos(ver_set_arguments(kBelowLeastDos), {.name = "DOS209", .environment = {kSb}, .tail = " 2"}),
          under_dos("1 0", {.name = "DOS10", .environment = {kSb}, .tail = " 2"}),
          under_dos(ver_set_arguments(kLeastDos), {.name = "DOS210", .environment = {kSb}, .tail = " 2"})};
}

// Runs in small memory blocks, each right below a block of pattern.
std::vector<DosCase> small_block_cases() {
  std::vector<DosCase> cases;
  auto sandwich = [&](const char* name, std::vector<std::string> environment, std::string tail, int paragraphs) {
    DosCase c{.name = name, .environment = std::move(environment), .tail = std::move(tail)};
    c.directives = hex_line("SANDWICH", paragraphs);
    cases.push_back(c);
  };
  sandwich("SANDLVL", {kSb}, " 2", 0x200);
  sandwich("SANDUSE", {kSb}, "", 0x200);
  sandwich("SANDOSS", {kLongBlaster}, " 1", 0x160);
  // The image and its program segment prefix fit, its data and least stack do not.
  sandwich("SANDNEM", {kSb}, " 2", ladder_start());
  return cases;
}

// Runs with a long command tail in ever more memory, one paragraph a step.
std::vector<DosCase> memory_ladder_cases() {
  std::vector<DosCase> cases;
  for (int step = 0; step < kLadderSteps; ++step) {
    cases.push_back({.name = ladder_name(step), .tail = kLongTail, .memory = ladder_start() + step});
  }
  return cases;
}

CaseFile dos1_in_little_memory_file() {
  return under_dos("1 0", {.name = "DOS1LOW", .environment = {kSb}, .tail = " 2", .memory = ladder_start()});
}

std::vector<DosCase> exact_block_cases() { return cases_of(exact_block_table()); }

// Junk in the registers and the direction flag at entry, and a console run with the junk.
std::vector<DosCase> entry_state_cases() {
  std::vector<DosCase> cases = cases_of(junk_register_table());
  for (const DosCase& c : cases_of(direction_flag_table())) cases.push_back(c);
  DosCase console{.name = "JUNKSCR", .environment = {kSb}, .tail = " 3", .console = true, .row = 5, .column = 10};
  console.directives = kJunkUpperHalves;
  cases.push_back(console);
  return cases;
}

namespace {

TEST_F(PipvolInDosbox, TooLittleMemoryIsOutOfStringSpace) {
  const DosRun& r = run("NOROOM");
  EXPECT_TRUE(r.started);
  const std::string head = "\r\nOut of string space in module PIPVOL   at address ";
  ASSERT_EQ(r.output.size(), head.size() + 9 + 2) << r.output;
  EXPECT_EQ(r.output.substr(0, head.size()), head);
  EXPECT_EQ(r.output[head.size() + 4], ':');
  EXPECT_EQ(r.output.substr(head.size() + 9), "\r\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, DosBelowTwoTenIsRefused) {
  // DOS 2.0, and 2.09 just below the least version, whose minor number is below 10.
  for (const char* name : {"DOS20", "DOS209"}) {
    SCOPED_TRACE(name);
    const DosRun& v2 = run(name);
    EXPECT_EQ(v2.output, "\r\nRequires DOS " + dos_version_text(kLeastDos) + " or later\r\n");
    EXPECT_EQ(v2.exit_status, 1);
    EXPECT_EQ(v2.mixer, kSentinel);
  }
  const DosRun& v1 = run("DOS10");
  EXPECT_TRUE(v1.started);
  EXPECT_EQ(v1.output, "");
  EXPECT_EQ(v1.mixer, kSentinel);
}

TEST_F(PipvolInDosbox, DosTwoTenIsTheFirstThatRuns) {
  const DosRun& r = run("DOS210");
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.output, confirmation('2'));
  EXPECT_EQ(r.mixer, 0x80);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.termination, 0);
}

TEST_F(PipvolInDosbox, SmallBlockRunsWriteNothingOutsideTheirBlock) {
  // Each run gets a small free block right below a 64 KiB block of a pattern: a stack left
  // at FFFEh, or data cleared past the block's end, would change the pattern.
  struct Row {
    const char* name;
    std::string output;
    int exit_status;
  };
  const std::string report = "\r\nOut of string space in module PIPVOL   at address ";
  const Row rows[] = {
      {"SANDLVL", confirmation('2'), 0},
      {"SANDUSE", kUsage, 0},
      {"SANDOSS", "", 1},
      {"SANDNEM", "Not enough memory\r\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DosRun& r = run(row.name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.pattern_changes, 0);
    if (row.output.empty()) {
      EXPECT_EQ(r.output.substr(0, report.size()), report) << r.output;
    } else {
      EXPECT_EQ(r.output, row.output);
    }
    EXPECT_EQ(r.exit_status, row.exit_status);
    EXPECT_EQ(r.termination, 0);
  }
  EXPECT_EQ(run("SANDLVL").mixer, 0x80);
  EXPECT_EQ(run("SANDNEM").mixer, kSentinel);
}

TEST_F(PipvolInDosbox, MemoryLadderFromRefusalToUsage) {
  // From too little memory upwards: "Not enough memory", then the command tail that
  // does not fit the string space, then the usage text.
  std::string previous = "none";
  int refused = 0, tail_failures = 0, usage = 0;
  int tail_offset = -1;
  for (int step = 0; step < kLadderSteps; ++step) {
    SCOPED_TRACE(ladder_name(step));
    const DosRun& r = run(ladder_name(step));
    if (!r.started) continue;
    std::string kind = r.output == "Not enough memory\r\n"                               ? "refused"
                       : r.output.rfind(kNoVariable + "\r\nOut of string space", 0) == 0 ? "tail"
                       : r.output == kNoVariable + kUsage                                ? "usage"
                                                                                         : r.output;
    if (kind == "refused") {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_TRUE(previous == "none" || previous == "refused") << previous;
      ++refused;
    } else if (kind == "tail") {
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_NE(previous, "usage");
      ++tail_failures;
      tail_offset = failure_offset(r.output);
    } else {
      EXPECT_EQ(kind, "usage");
      EXPECT_EQ(r.exit_status, 0);
      ++usage;
    }
    previous = kind;
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(tail_failures, 0);
  EXPECT_GT(usage, 0);

  // The BLASTER lookup fails at another call than the command tail read, and both places
  // lie inside the image.
  int lookup_offset = failure_offset(run("NOROOM").output);
  EXPECT_NE(lookup_offset, tail_offset);
  for (int offset : {lookup_offset, tail_offset}) {
    EXPECT_GE(offset, 0x100);
    EXPECT_LT(offset, 0x100 + image_size());
  }
}

TEST_F(PipvolInDosbox, DosOneEndsWithoutAStatus) {
  // DOS 1 has no function 4Ch: a run there ends at once, with nothing written. The
  // refusal for too little memory takes the same way out as the one for a processor
  // older than the 386, which DOSBox cannot show.
  for (const char* name : {"DOS10", "DOS1LOW"}) {
    SCOPED_TRACE(name);
    const DosRun& r = run(name);
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.termination, 0);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.mixer, kSentinel);
  }
}

// A redirected run against its expectation, the block it ran in included.
void expect_run(const DosRun& r, const RunExpectation& e) {
  EXPECT_TRUE(r.started);
  if (e.whole_output) {
    EXPECT_EQ(r.output, e.output);
  } else {
    EXPECT_EQ(r.output.substr(0, e.output.size()), e.output) << r.output;
    EXPECT_EQ(r.output.size(), e.output.size() + 9 + 2) << r.output;  // SSSS:OOOO, CR LF
  }
  EXPECT_EQ(r.exit_status, e.exit_status);
  EXPECT_EQ(r.termination, 0);
  EXPECT_EQ(r.mixer, e.mixer);
  if (e.block >= 0) {
    EXPECT_EQ(r.block, e.block);
  }
}

TEST_F(PipvolInDosbox, MemoryCheckEdgesAtExactBlockSizes) {
  // Derived from the image's own symbols; a little more than the image and its segment
  // prefix.
  int least = least_running_block();
  ASSERT_GT(least, (0x100 + image_size()) / 16);
  for (const RunExpectation& e : exact_block_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
}

TEST_F(PipvolInDosbox, JunkInTheUpperRegisterHalvesAtEntryIsHarmless) {
  for (const RunExpectation& e : junk_register_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
  const DosRun& console = run("JUNKSCR");
  const TextPage& page = page_of(console, 0);
  ASSERT_EQ(page.rows.size(), kTextRows);
  EXPECT_EQ(page.rows[5], known_row_with('f', 10, "PC speaker volume set to 3 "));
  EXPECT_EQ(page.cursor, "0600 0600");
  EXPECT_EQ(console.mixer, 0xC0);
}

TEST_F(PipvolInDosbox, DirectionFlagSetAtEntryIsHarmless) {
  for (const RunExpectation& e : direction_flag_table()) {
    SCOPED_TRACE(e.run.name);
    expect_run(run(e.run.name), e);
  }
}

}  // namespace
