// Every example block of README.md and the manual, run through PIPVOL's own code: the
// in-process program for what each row claims (port writes and output), and build/pipvol
// for the rows that write no port, since a process may not write one here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/docs/doc_examples.h"
#include "tests/fixtures/expected_text.h"
#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "harness/recording/recording_host.h"

namespace {

const std::string kUsableBlaster = "BLASTER=A220 I5 D1 T3";

std::vector<PortWrite> level_writes(uint16_t base_port, int level) {
  return {{static_cast<uint16_t>(base_port + 4), 0x3B},
          {static_cast<uint16_t>(base_port + 5), static_cast<uint8_t>(level * 0x40)}};
}

// build/pipvol's arguments for a DOS command tail: each argument stands after one blank.
std::vector<std::string> arguments_for(const std::string& tail) {
  if (tail.empty()) return {};
  return {tail.substr(1)};
}

// The environment for a value as SET leaves it: SET with nothing after = removes it.
std::vector<std::string> environment_for(const std::string& value) {
  if (value.empty()) return {};
  return {"BLASTER=" + value};
}

// The first line of `output` (CR LF included), when it is a notice holding `words`.
std::string notice_line(const std::string& output, const std::string& words) {
  size_t end = output.find("\r\n");
  if (end == std::string::npos) return "";
  std::string line = output.substr(0, end + 2);
  bool notice = line == kNoVariableNotice || line == kTooShortNotice || line == kNoAddressNotice;
  return notice && line.find(words) != std::string::npos ? line : "";
}

void check_tail_examples(const std::vector<TailExample>& examples) {
  for (const TailExample& example : examples) {
    SCOPED_TRACE(example.row);
    RunResult run = run_program(RunSetup{{kUsableBlaster}, example.tail});
    EXPECT_EQ(run.exit_status, 0);
    if (example.level == kUsageText) {
      EXPECT_EQ(run.output, kUsage);
      EXPECT_TRUE(run.port_writes.empty());
      Outcome native = run_native(PIPVOL_EXECUTABLE, {kUsableBlaster}, arguments_for(example.tail));
      EXPECT_EQ(native.out, kUsage);
      EXPECT_EQ(native.status, 0);
    } else {
      EXPECT_EQ(run.output, confirmation(static_cast<char>('0' + example.level)));
      EXPECT_EQ(run.port_writes, level_writes(0x220, example.level));
    }
  }
}

void check_blaster_examples(const std::vector<BlasterExample>& examples) {
  for (const BlasterExample& example : examples) {
    SCOPED_TRACE(example.row);
    RunResult run = run_program(RunSetup{environment_for(example.value), " 2"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.port_writes, level_writes(example.base_port, 2));
    std::string notice;
    if (!example.notice.empty()) {
      notice = notice_line(run.output, example.notice);
      EXPECT_NE(notice, "") << "no notice with \"" << example.notice << "\" in: " << run.output;
    }
    EXPECT_EQ(run.output, notice + confirmation('2'));
    // The usage text writes no port, so the program itself can show its notice here.
    Outcome native = run_native(PIPVOL_EXECUTABLE, environment_for(example.value), {});
    EXPECT_EQ(native.out, notice + kUsage);
    EXPECT_EQ(native.status, 0);
  }
}

template <typename Example>
std::vector<std::string> rows(const std::vector<Example>& examples) {
  std::vector<std::string> all;
  for (const Example& example : examples) all.push_back(example.row);
  return all;
}

// Whether every row of `some` stands in `all`, in the same order; names the first that
// does not.
testing::AssertionResult in_order_within(const std::vector<std::string>& some, const std::vector<std::string>& all) {
  size_t at = 0;
  for (const std::string& row : some) {
    while (at < all.size() && all[at] != row) ++at;
    if (at == all.size()) return testing::AssertionFailure() << "not in the manual's block, or out of its order: " << row;
    ++at;
  }
  return testing::AssertionSuccess();
}

TEST(DocExamples, EveryExampleDoesWhatItsDocumentSays) {
  const char* documents[] = {PIPVOL_README, PIPVOL_MANUAL};
  std::vector<DocExamples> read;
  for (const char* path : documents) {
    SCOPED_TRACE(path);
    std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << "cannot read " << path;
    DocExamples examples = read_doc_examples(text);
    read.push_back(examples);
    // Each document keeps one block of each kind; a heading mistyped or a block removed
    // would otherwise leave its examples unchecked.
    EXPECT_EQ(examples.tail_blocks, 1);
    EXPECT_EQ(examples.blaster_blocks, 1);
    EXPECT_GT(examples.tails.size(), 0u);
    EXPECT_GT(examples.blasters.size(), 0u);
    for (const std::string& row : examples.unreadable) ADD_FAILURE() << "unreadable example row: " << row;
    check_tail_examples(examples.tails);
    check_blaster_examples(examples.blasters);
  }
  // The README says the manual gives its examples and more: each of its rows stands in
  // the manual's block, in the same order.
  EXPECT_TRUE(in_order_within(rows(read[0].tails), rows(read[1].tails)));
  EXPECT_TRUE(in_order_within(rows(read[0].blasters), rows(read[1].blasters)));
}

// The lines PIPVOL prints that end in a blank, without their CR LF.
std::vector<std::string> lines_ending_in_a_blank() {
  std::vector<std::string> texts = {kUsage};
  for (char digit = '0'; digit <= '3'; ++digit) texts.push_back(confirmation(digit));
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      if (end > at && text[end - 1] == ' ') lines.push_back(text.substr(at, end - at));
    }
  }
  return lines;
}

// A script that compares PIPVOL's output with a document's quote would miss the blank a
// line ends in, so each document quotes such a line whole, in double quotes, the blank
// inside; the manual, which lists every line, holds the usage text's and level 2's.
TEST(DocExamples, LinesEndingInABlankAreQuotedWithTheirBlank) {
  std::vector<std::string> lines = lines_ending_in_a_blank();
  ASSERT_EQ(lines.size(), 5u);
  for (const char* path : {PIPVOL_README, PIPVOL_MANUAL}) {
    SCOPED_TRACE(path);
    std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << "cannot read " << path;
    for (const std::string& line : lines) {
      const std::string bare = line.substr(0, line.size() - 1);
      for (size_t at = text.find(bare); at != std::string::npos; at = text.find(bare, at + 1)) {
        EXPECT_TRUE(at > 0 && text[at - 1] == '"' && text.compare(at, line.size() + 1, line + "\"") == 0)
            << "not quoted with its blank: " << text.substr(at, text.find('\n', at) - at);
      }
    }
  }
  std::string manual = read_file(PIPVOL_MANUAL);
  std::string level_2 = confirmation('2');
  for (const std::string& line : {kUsage.substr(0, kUsage.find("\r\n")), level_2.substr(0, level_2.size() - 2)}) {
    EXPECT_NE(manual.find('"' + line + '"'), std::string::npos) << "the manual lacks \"" << line << '"';
  }
}

TEST(DocExamples, BlocksAreReadByTheirHeadingsColumns) {
  const std::string text =
      "Some prose, PIPVOL 2 in it.\n"
      "    You type        Level set\n"
      "    PIPVOL    2     2: blanks first\n"
      "    PIPVOL          none: the usage text\r\n"
      "    PIPVOL 7        seven\n"
      "\n"
      "    PIPVOL 3        3, after the block\n"
      "  The line in AUTOEXEC.BAT   Address  Notice\n"
      "  SET BLASTER=A2 20 I5       220      missing A2xx\n"
      "  SET BLASTER=           2A0      -\n"
      "  SET BLASTER=A240 I7 D1 T6  240      -\n";
  DocExamples examples = read_doc_examples(text);
  EXPECT_EQ(examples.tail_blocks, 1);
  EXPECT_EQ(examples.blaster_blocks, 1);
  ASSERT_EQ(examples.tails.size(), 2u);
  EXPECT_EQ(examples.tails[0].tail, "    2");
  EXPECT_EQ(examples.tails[0].level, 2);
  EXPECT_EQ(examples.tails[1].tail, "");
  EXPECT_EQ(examples.tails[1].level, kUsageText);
  ASSERT_EQ(examples.blasters.size(), 2u);
  EXPECT_EQ(examples.blasters[0].value, "A2 20 I5");
  EXPECT_EQ(examples.blasters[0].base_port, 0x220);
  EXPECT_EQ(examples.blasters[0].notice, "missing A2xx");
  EXPECT_EQ(examples.blasters[1].value, "A240 I7 D1 T6");
  EXPECT_EQ(examples.blasters[1].notice, "");
  // A level the block cannot mean, and an address out of its column.
  EXPECT_EQ(examples.unreadable,
            (std::vector<std::string>{"    PIPVOL 7        seven", "  SET BLASTER=           2A0      -"}));
}

}  // namespace
