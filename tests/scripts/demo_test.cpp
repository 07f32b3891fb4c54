// scripts/demo, the README's first command, run as a reader runs it, in a build folder of
// its own that starts empty: every line of its report for a handful of command tails and
// BLASTER values, and the report README.md shows for `bash scripts/demo 2`.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "tests/docs/doc_examples.h"

namespace {

namespace fs = std::filesystem;

struct DemoCase {
  std::string name;
  bool exported = false;  // BLASTER exported, even empty
  std::string blaster;
  std::vector<std::string> arguments;
  std::string report;  // what the demo prints on standard output
};

// One build folder for every case, new for this run of the tests and removed after it:
// the first case builds it as a reader's first run would.
class Demo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    build_ = make_temporary_folder("pipvol-demo-");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!build_.empty()) fs::remove_all(build_, ignored);
  }

  static Outcome run(bool exported, const std::string& blaster, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& more_environment = {}) {
    std::vector<std::string> environment = {"PIPVOL_BUILD_DIR=" + build_};
    environment.insert(environment.end(), more_environment.begin(), more_environment.end());
    for (const char* name : {"PATH", "HOME", "TMPDIR"}) {
      if (getenv(name) != nullptr) environment.push_back(std::string(name) + "=" + getenv(name));
    }
    if (exported) environment.push_back("BLASTER=" + blaster);
    std::vector<std::string> words = {std::string(PIPVOL_SOURCE_DIR) + "/scripts/demo"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return run_native("/bin/bash", environment, words);
  }

  static std::string build_;
};
std::string Demo::build_;

// The report README.md shows: the indented block that starts with the demo's first line.
std::string readme_report() {
  const std::string text = read_file(PIPVOL_README);
  const std::string first = "    BLASTER PIPVOL saw:";
  size_t at = text.find("\n" + first);
  if (at == std::string::npos) return "";
  std::string report;
  for (++at; at < text.size() && text.compare(at, 4, "    ") == 0;) {
    size_t end = text.find('\n', at);
    report += text.substr(at + 4, end - at - 4) + "\n";
    at = end + 1;
  }
  return report;
}

// The waiting lines a reader sees in TEXT: each "PREFIX, N s so far", and at least LEAST
// of them. The N are what the reader can rely on: the first at least one INTERVAL in, each
// next one an INTERVAL or at most a second more later (the figures are whole seconds, each
// interval a little over INTERVAL however loaded the machine), and none more than the MOST
// seconds that this test saw the run take. Not the exact seconds, nor how many lines a wait
// that may be short gets: both depend on how fast the machine is at the time.
void expect_waiting_lines(const std::string& text, const std::string& prefix, long interval, long most,
                          int least) {
  const std::regex waiting(std::regex_replace(prefix, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                           ", ([0-9]+) s so far");
  std::istringstream lines(text);
  long last = 0;
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, waiting)) << "not a waiting line: \"" << line << "\" in\n" << text;
    ++count;
    const long figure = std::stol(m[1].str());
    EXPECT_GE(figure - last, interval) << "line " << count << " in\n" << text;
    EXPECT_LE(figure - last, interval + 1) << "line " << count << " in\n" << text;
    EXPECT_LE(figure, most) << "line " << count << " in\n" << text;
    last = figure;
  }
  EXPECT_GE(count, least) << "too few waiting lines in\n" << text;
}

// First, so that it is the run that builds the empty folder.
TEST_F(Demo, ReportsWhatTheReadmeShowsForItsCommand) {
  ASSERT_FALSE(build_.empty());
  std::string shown = readme_report();
  ASSERT_NE(shown, "") << "README.md shows no report of the demo";
  // A line a second while the build runs, rather than one every 10 s, so that this build
  // of a few seconds shows them.
  const auto started = std::chrono::steady_clock::now();
  Outcome outcome = run(false, "", {"2"}, {"PIPVOL_PROGRESS_INTERVAL=1"});
  const long took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(outcome.out, shown) << outcome.err;
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The build takes most of a first run: a line says so before it starts (the packages
  // the tests need are installed, so install-deps says nothing before it), and then one
  // each interval until it is done.
  const std::string first = "demo: building PIPVOL.COM, pipvol and the DOSBox harness in " + build_ +
                            " (the first time takes a while)\n";
  ASSERT_EQ(outcome.err.rfind(first, 0), 0u) << outcome.err;
  // A first build takes seconds: at one line a second, it shows some.
  expect_waiting_lines(outcome.err.substr(first.size()), "demo: still building in " + build_, 1, took, 1);
}

// The demo's cases: every line of the report for each. The README's examples are among
// them.
std::vector<DemoCase> demo_cases() {
  const std::string yours = " (yours, the only variable it got)\n";
  const std::string marker_left = "speaker volume register 0x3B: 0x15, the marker the demo wrote there before the run\n";
  // A byte PIPVOL wrote is followed by what it does to the sound: DOSBox keeps it, its
  // beeper ignores it, and a card the beeper is wired to turns it into the beeper's volume.
  auto level_read = [](const char* byte, int level) {
    return std::string("speaker volume register 0x3B: 0x") + byte + " (level " + std::to_string(level) +
           "; before the run the demo wrote 0x15 there, a marker no level leaves)\n"
           "what is heard:          DOSBox stores the byte but its own beeper does not use it; a Sound Blaster 16 "
           "wired to the beeper does\n";
  };
  return {
      {"a card where the value puts it", true, "A240 I7 D1 T6", {"3"},
       "BLASTER PIPVOL saw:     \"A240 I7 D1 T6\"" + yours +
           "base port PIPVOL used:  0x240\n"
           "ports PIPVOL wrote:     0x244 and 0x245\n"
           "emulated SB16 card at:  0x240\n"
           "command tail:           \" 3\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"PC speaker volume set to 3 \"\n" +
           level_read("C0", 3) + "PIPVOL's exit status:   0\n"},
      // The README's example: the card where the value says, PIPVOL at 0x220.
      {"a value too short to be read", true, "A240", {"3"},
       "BLASTER PIPVOL saw:     \"A240\"" + yours +
           "base port PIPVOL used:  0x220 (BLASTER variable is too short to be useful... assuming A220)\n"
           "ports PIPVOL wrote:     0x224 and 0x225\n"
           "emulated SB16 card at:  0x240\n"
           "command tail:           \" 3\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"BLASTER variable is too short to be useful... assuming A220\"\n"
           "  \"PC speaker volume set to 3 \"\n" +
           marker_left +
           "why nothing changed:    PIPVOL wrote to ports 0x224 and 0x225 (its notice says why it used 0x220), but "
           "the card sits at 0x240\n"
           "PIPVOL's exit status:   0\n"},
      // Letters in the base, upper and lower case: 0x2A0 is one DOSBox can emulate.
      {"a card at 0x2A0", true, "A2A0 I5 D1 T3", {"1"},
       "BLASTER PIPVOL saw:     \"A2A0 I5 D1 T3\"" + yours +
           "base port PIPVOL used:  0x2A0\n"
           "ports PIPVOL wrote:     0x2A4 and 0x2A5\n"
           "emulated SB16 card at:  0x2A0\n"
           "command tail:           \" 1\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"PC speaker volume set to 1 \"\n" +
           level_read("40", 1) + "PIPVOL's exit status:   0\n"},
      {"lower-case digits, a letter for level 3", true, "T3 D1 I5 A2a0", {"x"},
       "BLASTER PIPVOL saw:     \"T3 D1 I5 A2a0\"" + yours +
           "base port PIPVOL used:  0x2A0\n"
           "ports PIPVOL wrote:     0x2A4 and 0x2A5\n"
           "emulated SB16 card at:  0x2A0\n"
           "command tail:           \" x\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"PC speaker volume set to 3 \"\n" +
           level_read("C0", 3) + "PIPVOL's exit status:   0\n"},
      // A character a DOS shell line would expand, handed on as it is: a level, 0.
      {"a base DOSBox cannot emulate", true, "A2B0 I5 D1 T3", {"%"},
       "BLASTER PIPVOL saw:     \"A2B0 I5 D1 T3\"" + yours +
           "base port PIPVOL used:  0x2B0\n"
           "ports PIPVOL wrote:     0x2B4 and 0x2B5\n"
           "emulated SB16 card at:  0x220\n"
           "command tail:           \" %\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"PC speaker volume set to 0 \"\n" +
           marker_left +
           "why nothing changed:    PIPVOL wrote to ports 0x2B4 and 0x2B5, but DOSBox cannot emulate a card at 0x2B0 "
           "(only 0x220 to 0x2E0 in steps of 0x20), so the card sits at 0x220\n"
           "PIPVOL's exit status:   0\n"},
      // Level 0 writes 0x00, which only the marker tells from a register never written.
      {"an empty value exported", true, "", {"0"},
       "BLASTER PIPVOL saw:     \"\"" + yours +
           "base port PIPVOL used:  0x220 (No BLASTER variable, assuming A220)\n"
           "ports PIPVOL wrote:     0x224 and 0x225\n"
           "emulated SB16 card at:  0x220\n"
           "command tail:           \" 0\" (2 bytes)\n"
           "PIPVOL printed:\n"
           "  \"No BLASTER variable, assuming A220\"\n"
           "  \"PC speaker volume set to 0 \"\n" +
           level_read("00", 0) + "PIPVOL's exit status:   0\n"},
      {"two arguments, the usage text", false, "", {"2", "3"},
       "BLASTER PIPVOL saw:     \"A220 I7 D1 H5 T6\" (DOSBox's own: none is exported here)\n"
       "base port PIPVOL used:  none (the usage text sets no level)\n"
       "ports PIPVOL wrote:     none\n"
       "emulated SB16 card at:  0x220\n"
       "command tail:           \" 2 3\" (4 bytes)\n"
       "PIPVOL printed:\n"
       "  \"Usage : PIPVOL x \"\n"
       "  \"x is a number between 0 (mute) and 3 (loudest)\"\n"
       "  \"SB Mixer Emulation must be enabled in KNOBS util\"\n"
       "  \"Program uses BLASTER environment variable for the address\"\n" +
           marker_left +
           "why nothing changed:    the command tail is not one character, so PIPVOL showed its usage text and "
           "wrote no port\n"
           "PIPVOL's exit status:   0\n"},
  };
}

TEST_F(Demo, ReportsEachLineAsTheReadmeDescribesIt) {
  ASSERT_FALSE(build_.empty());
  const std::vector<DemoCase> cases = demo_cases();
  // The build is there now: the runs go at once, as a reader's runs in several terminals
  // would, each bringing the same build up to date and starting a DOSBox of its own.
  std::vector<Outcome> outcomes(cases.size());
  std::vector<long> took(cases.size());
  std::vector<std::thread> runs;
  for (size_t i = 0; i < cases.size(); ++i) {
    runs.emplace_back([&, i] {
      const auto started = std::chrono::steady_clock::now();
      outcomes[i] = run(cases[i].exported, cases[i].blaster, cases[i].arguments);
      took[i] = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
    });
  }
  for (std::thread& thread : runs) thread.join();
  const std::string first = "demo: bringing the build in " + build_ + " up to date\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const DemoCase& c = cases[i];
    const Outcome& outcome = outcomes[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome.out, c.report) << outcome.err;
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    if (outcome.err.rfind(first, 0) != 0) {
      ADD_FAILURE() << "the first line is not \"" << first << "\":\n" << outcome.err;
      continue;
    }
    // The runs take their turns at the build: one that waits long enough for its turn says
    // so, at the README's one line every 10 s, as it would for a reader; a quick one says
    // nothing more.
    expect_waiting_lines(outcome.err.substr(first.size()), "demo: still building in " + build_, 10, took[i], 0);
  }
}

// README's paragraph of examples gives commands of the demo with what each shows: each is
// a case above, whose report holds what the sentence says, and its value and tail are rows
// of README's example blocks, as it says.
TEST(DemoInTheReadme, ExamplesInItsProseAreCasesWhoseReportsSayWhatItSays) {
  const std::string readme = read_file(PIPVOL_README);
  const size_t paragraph = readme.find("\nFor example, `");
  ASSERT_NE(paragraph, std::string::npos) << "README.md has no paragraph of the demo's examples";
  std::string text;
  for (char c : readme.substr(paragraph + 1, readme.find("\n\n", paragraph) - paragraph - 1)) {
    bool blank = c == ' ' || c == '\n';
    if (!(blank && !text.empty() && text.back() == ' ')) text += blank ? ' ' : c;
  }
  const DocExamples blocks = read_doc_examples(read_file(PIPVOL_README));
  // What a clause after a command says, and the report line that must show it.
  struct Said {
    std::regex clause;
    std::string line;  // with $1 and $2 for the clause's groups
  };
  const Said said[] = {
      {std::regex("reads back (0x[0-9A-F]{2}) \\(level ([0-3])\\)"), "speaker volume register 0x3B: $1 (level $2;"},
      {std::regex("the too-short notice"), "base port PIPVOL used:  0x220 (BLASTER variable is too short to be useful"},
      {std::regex("a card at (0x[0-9A-F]{3})"), "emulated SB16 card at:  $1\n"},
      {std::regex("writing to (0x[0-9A-F]{3}) and (0x[0-9A-F]{3})"), "ports PIPVOL wrote:     $1 and $2\n"},
      {std::regex("so nothing changes"), "why nothing changed:"},
      {std::regex("shows the usage text"), "  \"Usage : PIPVOL x \"\n"},
  };
  const std::vector<DemoCase> cases = demo_cases();
  const std::regex command("`(BLASTER=(\"([^\"]*)\"|[^ `\"]*) )?bash scripts/demo ([^`]*)` ([^;.]*)");
  int examples = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), command), end; it != end; ++it) {
    const std::smatch& m = *it;
    SCOPED_TRACE(m.str());
    ++examples;
    bool exported = m[1].matched;
    std::string blaster = m[3].matched ? m[3].str() : m[2].str();
    std::vector<std::string> arguments;
    std::istringstream words(m[4].str());
    for (std::string word; words >> word;) arguments.push_back(word);
    const DemoCase* found = nullptr;
    for (const DemoCase& c : cases) {
      if (c.exported == exported && (!exported || c.blaster == blaster) && c.arguments == arguments) found = &c;
    }
    ASSERT_NE(found, nullptr) << "no case runs this example";
    std::string clause = m[5].str();
    int facts = 0;
    for (const Said& s : said) {
      std::smatch fact;
      if (!std::regex_search(clause, fact, s.clause)) continue;
      ++facts;
      std::string line = fact.format(s.line);
      EXPECT_NE(found->report.find(line), std::string::npos) << "\"" << fact.str() << "\": no \"" << line << "\" in\n"
                                                            << found->report;
    }
    EXPECT_GT(facts, 0) << "nothing read from \"" << clause << '"';
    // A row of the blocks for the value and the tail, so that DocExamples runs them too.
    std::string tail;
    for (const std::string& argument : arguments) tail += " " + argument;
    bool tail_row = false, value_row = !exported;
    for (const TailExample& row : blocks.tails) tail_row = tail_row || row.tail == tail;
    for (const BlasterExample& row : blocks.blasters) value_row = value_row || row.value == blaster;
    EXPECT_TRUE(tail_row) << "the tail \"" << tail << "\" is no row of README's blocks";
    EXPECT_TRUE(value_row) << "the value \"" << blaster << "\" is no row of README's blocks";
  }
  EXPECT_EQ(examples, 3) << "README's prose gave another number of the demo's commands";
}

}  // namespace
