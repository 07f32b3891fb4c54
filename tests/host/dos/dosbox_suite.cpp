// The DOSBox suite's fixture: its tables of cases, one DOSBox start each, made once for
// the tests of every file (dosbox_suite.h), and the helpers the areas share.
#include "tests/host/dos/dosbox_suite.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>

#include "harness/native/files.h"

std::string hex_line(const char* directive, int value) {
  char line[32];
  std::snprintf(line, sizeof line, "%s %X\r\n", directive, value);
  return line;
}

std::string text_page_line(int mode, int page) {
  char line[32];
  std::snprintf(line, sizeof line, "TEXTPAGE %X %X\r\n", mode, page);
  return line;
}

int image_size() { return static_cast<int>(read_file(PIPVOL_COM).size()); }

int ladder_start() { return (0x100 + image_size() + 1024) / 16 - 4; }

std::string known_row(char first_letter, size_t row) {
  return std::string(kTextColumns, static_cast<char>(first_letter + static_cast<int>(row)));
}

std::string known_row_with(char letter, size_t column, const std::string& text) {
  return std::string(column, letter) + text + std::string(kTextColumns - column - text.size(), letter);
}

const TextPage& page_of(const DosRun& r, int page) {
  static const TextPage missing;
  auto found = r.pages.find(page);
  EXPECT_NE(found, r.pages.end()) << "no record of page " << page;
  if (found == r.pages.end()) return missing;
  EXPECT_EQ(found->second.rows.size(), kTextRows);
  EXPECT_EQ(found->second.attributes.size(), kTextRows);
  return found->second;
}

namespace {

std::vector<DosCase> joined(std::initializer_list<std::vector<DosCase>> parts) {
  std::vector<DosCase> cases;
  for (const std::vector<DosCase>& part : parts) cases.insert(cases.end(), part.begin(), part.end());
  return cases;
}

// A session on the SB16 at 0x220, the suite's own card.
Session at_220(std::vector<CaseFile> files) {
  return Session{.files = std::move(files), .machine = {.card = 0x220}, .marker = kSentinel};
}

// The suite's tables: a session is one DOSBox start, a case file one RUNPV run in it.
std::vector<Session> sessions() {
  Session main = at_220({{.name = "MAIN",
                          .cases = joined({redirected_cases(), console_cases(), {out_of_string_space_case()},
                                           main_key_wait_cases()})}});
  for (const CaseFile& file : dos_version_files()) main.files.push_back(file);
  main.files.push_back(
      {.name = "SMALL", .cases = joined({small_block_cases(), graphics_last_row_cases(), {forty_columns_case()}})});
  main.files.push_back({.name = "LADDER", .cases = memory_ladder_cases()});
  main.files.push_back(dos1_in_little_memory_file());

  // Scrolling consoles, display pages, exact blocks, the state at entry, critical errors,
  // lost output and devices; a drive D for the devices.
  Session further = at_220({{.name = "SCROLLS", .cases = scrolling_console_cases()},
                            {.name = "PAGES", .cases = display_page_cases()},
                            {.name = "BLOCKS", .cases = exact_block_cases()},
                            {.name = "UPPER", .cases = entry_state_cases()},
                            {.name = "CRITICAL", .cases = critical_cases()},
                            {.name = "LOST", .cases = lost_output_cases()},
                            {.name = "DEVICES", .cases = joined({device_cases(), {input_on_drive_d_case()}})}});
  further.first_commands = kMountDriveD;

  Session at_240{.files = {{.name = "B240", .cases = {typical_case()}}}, .machine = {.card = 0x240}, .marker = kSentinel};

  std::vector<Session> all = {main, further, at_240};
  for (const Session& s : other_adapter_sessions()) all.push_back(s);
  // A session for each caller's handler: the key waits make these the longest runs.
  for (const CaseFile& file : break_case_files()) all.push_back(at_220({file}));
  // The key waits each last until their Enter, some tenths of a second.
  all.push_back(at_220({{.name = "KEYWAITS", .cases = key_wait_cases()}}));
  return all;
}

}  // namespace

std::map<std::string, DosRun>* PipvolInDosbox::runs_ = nullptr;
double PipvolInDosbox::seconds_ = 0;
std::string PipvolInDosbox::trouble_;

void PipvolInDosbox::SetUpTestSuite() {
  runs_ = new std::map<std::string, DosRun>;
  auto began = std::chrono::steady_clock::now();
  for (const SessionResults& results : run_sessions(sessions())) {
    runs_->insert(results.runs.begin(), results.runs.end());
    trouble_ += results.trouble;
    seconds_ += results.seconds;
  }
  std::printf("DOSBox runs took %.1f s, %.1f s of them at once\n", seconds_,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

void PipvolInDosbox::TearDownTestSuite() { delete runs_; }

const DosRun& PipvolInDosbox::run(const std::string& name) {
  static const DosRun missing;
  auto found = runs_->find(name);
  EXPECT_NE(found, runs_->end()) << name << " left no result";
  if (found != runs_->end()) {
    EXPECT_TRUE(found->second.ended) << name << " started and never ended";
  }
  return found == runs_->end() ? missing : found->second;
}
