// Every fact of the kinds the program can show, wherever a document states it: README.md,
// CONTRIBUTING.md, the manual, the manual page, and the LSM and FILE_ID.DIZ templates, in
// their prose, tables and fields alike. Finders meet each mention of a DOS version, a
// processor, an exit status, a size, a register, a level byte, a port or its offset, a
// volume in dB and a word for silence; each must lie inside a claim below, and each claim is
// checked against what the program does here (its in-process run, build/pipvol, PIPVOL.COM
// in the 8086 interpreter, the release's files), or names the test that reads the same
// text or shows the same fact, or says why it states no fact of the program. A slip in a
// value either fails its claim's check or leaves its mention outside every claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/cpu8086/startup_run.h"
#include "harness/elf/elf_symbols.h"
#include "harness/native/files.h"
#include "harness/native/native_run.h"
#include "harness/recording/recording_host.h"
#include "tests/fixtures/expected_text.h"
#include "tests/fixtures/least_dos.h"

#ifdef PIPVOL_COM
namespace {

namespace fs = std::filesystem;

// The volume of level n, from Creative's rule for the SB16 mixer's register 3Bh: four
// levels 6 dB apart, the loudest at 0 dB.
constexpr int kLevels = 4;
constexpr int kStepDb = 6;
// Level 3 gives (3 - 3) * 6 = 0 dB and level 0 gives (0 - 3) * 6 = -18 dB. The result comes from
// the rule alone and asks the program nothing.
int volume_db(int level) { return (level - (kLevels - 1)) * kStepDb; }

// A document's text as a reader takes it, one blank between words: Markdown's backquotes
// and bold marks go, and of the manual page's requests only a font request's words stay
// (\- a hyphen).
std::string reader_text(const std::string& path) {
  // The size test comes first because size() - 5 is unsigned: for a shorter path it would wrap and
  // compare() would throw.
  const bool page = path.size() > 5 && path.compare(path.size() - 5, 5, ".1.in") == 0;
  std::istringstream in(read_file(path));
  std::string joined;
  for (std::string line; std::getline(in, line);) {
    // Each replacement shortens the line by one character, so the loop ends. It runs before the
    // request is parsed, so a font request's words get plain hyphens as well.
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
    // Only a manual page gives a leading dot this meaning; a Markdown or template line that begins
    // with one is kept as it stands. A request outside the four font ones, or one of them with no
    // words after it, is dropped whole by the continue.
    if (page && !line.empty() && line[0] == '.') {
      std::smatch m;
      if (!std::regex_match(line, m, std::regex("\\.(B|BR|I|IR) (.*)"))) continue;
      // The group is copied into a temporary string before the line is overwritten. From here on m
      // points into text that is gone, so it must not be read again in this pass.
      line = m[2];
      // The quotes only group a request's arguments, so a reader of the page never sees them.
      line.erase(std::remove(line.begin(), line.end(), '"'), line.end());
    }
    // The blank stands in for the line's end, so a claim's pattern can match a sentence that the
    // document breaks over two lines.
    joined += line + " ";
  }
  std::string text;
  for (size_t i = 0; i < joined.size(); ++i) {
    char c = joined[i];
    // Only a doubled asterisk counts as a mark; a single one stays in the text. For example,
    // "**PIPVOL**  `2`" comes out as "PIPVOL 2", the two blanks made one. A manual page skips this
    // step, so its backquotes and asterisks stay.
    if (!page && (c == '`' || (c == '*' && i + 1 < joined.size() && joined[i + 1] == '*'))) {
      // Steps over the second asterisk of the pair; the loop's own increment passes the first.
      if (c == '*') ++i;
      continue;
    }
    bool blank = c == ' ' || c == '\t' || c == '\r';
    // Drops blanks at the start and any blank after another. It looks at the text written so far,
    // not at the input, so blanks on either side of a removed mark also become one. Claim patterns
    // rely on this and write a single blank between words.
    if (blank && (text.empty() || text.back() == ' ')) continue;
    text += blank ? ' ' : c;
  }
  return text;
}

// The name serves only to label failures. The text is already in the reader's form, and the match
// positions kept by the test are offsets into it.
struct Document {
  const char* name;
  std::string text;
};

// Built at the first call and kept for the whole run, so the matches handed to the checks, which
// point into these strings, stay valid.
const std::vector<Document>& documents() {
  static const std::vector<Document> all = {
      {"README.md", reader_text(PIPVOL_README)},
      {"CONTRIBUTING.md", reader_text(PIPVOL_CONTRIBUTING)},
      {"pipvol.txt", reader_text(PIPVOL_MANUAL)},
      {"pipvol.1", reader_text(PIPVOL_MAN_PAGE)},
      {"PIPVOL.LSM", reader_text(PIPVOL_LSM_TEMPLATE)},
      {"FILE_ID.DIZ", reader_text(PIPVOL_DIZ_TEMPLATE)},
  };
  return all;
}

// ---- What the program does, asked here -----------------------------------------------------

struct Processor8086Model {
  // The key of runs_on, compared as text with what a document writes: "286" has a model here,
  // "80286" has none.
  const char* name;
  Processor as;  // the 80186 keeps the 8086's FLAGS, which the start-up tells it by
};
// The order matters, oldest first: ask_the_program() takes the first one that gets past the
// processor check as the least processor.
const Processor8086Model kProcessors[] = {
    {"8086", Processor::k8086}, {"80186", Processor::k8086}, {"286", Processor::k286}, {"386", Processor::k386}};

// The starting values mark facts not yet obtained. A status of -1 can equal no documented one,
// since the patterns capture digits without a sign, and the test stops early when the register,
// the least processor or a size is still unset.
struct ProgramFacts {
  uint8_t speaker_register = 0;
  unsigned address_offset = 0, data_offset = 0;
  // Indexed by level, in the order in which the documents list the bytes.
  uint8_t level_bytes[kLevels] = {};
  unsigned default_base = 0;
  std::map<std::string, bool> runs_on;  // processor name: goes on past the processor check
  std::string least_processor;
  bool dos1_ends_silently = false;  // the refusal's way out on DOS 1: INT 20h, nothing written
  size_t image_size = 0;
  size_t floppy_size = 0;
  int level_set_status = -1, usage_status = -1, full_disk_status = -1;
  int refused_status = -1;  // build/pipvol where the ports are refused, as here
  int version_status = -1;  // build/pipvol --version
  std::string version_line;
  std::string usage_text;
};

// Gathers each fact by running something: the in-process program for port writes, the interpreter
// for the start-up, the native executable for exit statuses and texts. The steps keep their order
// where one uses another's result, as the default base needs the address offset found by the level
// loop.
ProgramFacts ask_the_program() {
  ProgramFacts facts;
  // A base of its own shows the offsets apart from the default.
  constexpr unsigned kBase = 0x240;
  // The tail starts with a blank, as DOS hands it over. With base 0x240, level 2 writes 0x3B to
  // port 0x244 and then 0x80 to 0x245, which gives register 0x3B, offsets 4 and 5, and level byte
  // 0x80.
  for (int level = 0; level < kLevels; ++level) {
    RunResult run = run_program(RunSetup{{"BLASTER=A240 I5 D1 T3"}, " " + std::to_string(level)});
    // The lines below index both writes, so a run with any other number of them is passed over and
    // adds no facts.
    if (run.port_writes.size() != 2) continue;
    facts.speaker_register = run.port_writes[0].value;
    facts.address_offset = run.port_writes[0].port - kBase;
    facts.data_offset = run.port_writes[1].port - kBase;
    facts.level_bytes[level] = run.port_writes[1].value;
    facts.level_set_status = run.exit_status;
  }
  RunResult no_variable = run_program(RunSetup{{}, " 2"});
  // Without a BLASTER variable the first write goes to the default base plus the address offset:
  // port 0x224 less 4 gives 0x220. The offset must already be known from the loop above.
  if (!no_variable.port_writes.empty()) facts.default_base = no_variable.port_writes[0].port - facts.address_offset;

  const std::string bytes = read_file(PIPVOL_COM);
  const std::vector<uint8_t> image(bytes.begin(), bytes.end());
  facts.image_size = image.size();
  // The address at which the interpreted start-up is stopped. A run that gets there has been let
  // past the processor check; a refused one ends in some other way.
  const uint16_t processor_known = static_cast<uint16_t>(elf_symbols(PIPVOL_COM_ELF)["processor_known"]);
  for (const Processor8086Model& model : kProcessors) {
    // The DOS version, memory block and stopping place are the same for each model, so a
    // difference in how the runs end comes from the processor.
    StartupRun run = run_startup({.image = image, .processor = model.as, .dos = DosVersion{5, 0},
                                  .block_paragraphs = 0x9000, .stop_at = processor_known});
    facts.runs_on[model.name] = run.ending == Ending::kReachedStop;
    // Only the first model that goes on is recorded. The map cannot give this answer later,
    // because it sorts its keys as text and not by age.
    if (facts.least_processor.empty() && facts.runs_on[model.name]) facts.least_processor = model.name;
  }
  StartupRun dos1 = run_startup({.image = image, .processor = Processor::k286, .dos = DosVersion{1, 0},
                                 .block_paragraphs = 0x9000, .stop_at = processor_known});
  // Both halves are needed: a run that wrote a message before it ended, or one that went on to the
  // stopping place, would not bear out "ends at once and prints nothing".
  facts.dos1_ends_silently = dos1.ending == Ending::kEnded && dos1.output.empty();

  // The extension is compared in upper case only. If no such file is found the size stays 0, which
  // the test reports before it checks any claim.
  for (const fs::directory_entry& entry : fs::directory_iterator(PIPVOL_RELEASE_DIR)) {
    if (entry.path().extension() == ".IMG") facts.floppy_size = fs::file_size(entry.path());
  }

  const std::vector<std::string> usable = {"BLASTER=A220 I5 D1 T3"};
  // Two arguments bring the usage text instead of a level, so this native run has no port to write
  // and can end normally.
  Outcome usage = run_native(PIPVOL_EXECUTABLE, usable, {"2", "3"});
  facts.usage_status = usage.status;
  facts.usage_text = usage.out;
  // The shell is needed for the redirection to /dev/full, where writes fail as they do on a full
  // disk. The argument after the script becomes $0, and exec replaces the shell, so the status
  // returned is the program's own.
  Outcome full = run_native("/bin/sh", usable, {"-c", "exec \"$0\" 2 3 >/dev/full", PIPVOL_EXECUTABLE});
  facts.full_disk_status = full.status;
  // The one native run here that asks for a level. It needs a system that refuses the ports; where
  // they could be written, this would be the status of a level set.
  facts.refused_status = run_native(PIPVOL_EXECUTABLE, usable, {"2"}).status;
  Outcome version = run_native(PIPVOL_EXECUTABLE, usable, {"--version"});
  facts.version_status = version.status;
  facts.version_line = version.out;
  return facts;
}

const ProgramFacts& program() {
  // Asked once and shared, since the answers take many runs of the program. The claims keep a
  // reference to this object, so it has to last as long as they do.
  static const ProgramFacts facts = ask_the_program();
  return facts;
}

// ---- Claims ------------------------------------------------------------------------------

// "0x3B" or "3Bh".
unsigned hex_value(const std::string& token) {
  // A token must carry one of the two marks. "3Bh" loses its last character and gives 0x3B, but a
  // bare "220" would lose a digit and give 0x22, so callers whose group holds digits alone add
  // "0x" or "h" first.
  if (token.rfind("0x", 0) == 0) return static_cast<unsigned>(std::stoul(token.substr(2), nullptr, 16));
  return static_cast<unsigned>(std::stoul(token.substr(0, token.size() - 1), nullptr, 16));
}
// Takes a leading minus sign, as in "-18". A group that took no part in the match is empty and
// makes stoi throw, so pass only groups the pattern always fills.
int number(const std::ssub_match& group) { return std::stoi(group.str()); }

// A byte as the documents write it, a capture group.
#define HEX "(0x[0-9A-F]{2}|[0-9A-F]{2}h)"

// A claim needs a check, a word in `shown`, or both; the test fails one with neither. Groups are
// counted over the whole joined pattern, and each HEX adds one, so a group added in front shifts
// the numbers its check uses.
struct Claim {
  const char* pattern;  // over the reader's text
  std::function<void(const std::smatch&)> check;  // against the program; empty when `shown`
  const char* shown = "";  // the test that checks this text or fact elsewhere, or why it states none
};

void expect_refused(const std::string& processor) {
  // Stops before at(), which would throw for a name without a model. The assertion leaves only
  // this function, so the claim's other checks still run.
  ASSERT_EQ(program().runs_on.count(processor), 1u) << "no model of the " << processor;
  EXPECT_FALSE(program().runs_on.at(processor)) << "PIPVOL goes on on the " << processor;
}

void expect_quietest(int level) {
  // Compares volumes from the rule, so level 0 alone passes: its -18 dB is no higher than the -12,
  // -6 and 0 of the others.
  for (int other = 0; other < kLevels; ++other) EXPECT_LE(volume_db(level), volume_db(other));
}
void expect_loudest(int level) {
  for (int other = 0; other < kLevels; ++other) EXPECT_GE(volume_db(level), volume_db(other));
}

const std::vector<Claim>& claims() {
  // Static, so the lambdas below can use it without capturing it. It also means that the program
  // is asked before the first claim is built.
  static const ProgramFacts& p = program();
  static const std::vector<Claim> all = {
      // The register, its ports and the level bytes.
      {"register " HEX "\\b", [](const std::smatch& m) { EXPECT_EQ(hex_value(m[1]), p.speaker_register); }},
      {"level byte " HEX ", " HEX ", " HEX " or " HEX,
       [](const std::smatch& m) {
         // Groups 1 to 4 stand for levels 0 to 3, so the third byte in the sentence, m[3], is
         // compared with level_bytes[2].
         for (size_t level = 0; level < kLevels; ++level) EXPECT_EQ(hex_value(m[1 + level]), p.level_bytes[level]);
       }},
      {"base address \\+ ([0-9])( \\(register number\\))?(,? and|, then the level byte to the mixer data port at "
       "base) \\+ ([0-9])",
       [](const std::smatch& m) {
         // The offsets are groups 1 and 4: group 2 is the optional words on the register number,
         // and group 3 is the wording that joins the two halves.
         EXPECT_EQ(static_cast<unsigned>(number(m[1])), p.address_offset);
         EXPECT_EQ(static_cast<unsigned>(number(m[4])), p.data_offset);
       }},
      {"(uses|uses address|falls back to) (0x)?(2[0-9A-F]{2})h?\\b",
       [](const std::smatch& m) { EXPECT_EQ(hex_value("0x" + m[3].str()), p.default_base); }},
      {"Set level ([0-3]) on a card at ([0-9A-F]{3})h: BLASTER=\"([^\"]*)\" pipvol ([0-3])",
       [](const std::smatch& m) {
         // The level in the prose and the one in the command must be the same digit. The command
         // is then run with its own BLASTER value, so the example is tested as a whole.
         EXPECT_EQ(m[1], m[4]);
         RunResult run = run_program(RunSetup{{"BLASTER=" + m[3].str()}, " " + m[4].str()});
         ASSERT_EQ(run.port_writes.size(), 2u);
         // The group holds three bare digits, so the "h" is added for hex_value(). A card at 260h
         // must get its first write at 0x260 + 4 = 0x264.
         EXPECT_EQ(run.port_writes[0].port, hex_value(m[2].str() + "h") + p.address_offset);
         EXPECT_EQ(run.port_writes[1].value, p.level_bytes[number(m[4])]);
       }},
      {"pipvol: cannot write mixer ports 0x([0-9A-F]{3}) and 0x([0-9A-F]{3}): (Operation not permitted|Function not "
       "implemented)",
       [](const std::smatch& m) {
         // One base's two ports, as the program names them.
         EXPECT_EQ(hex_value("0x" + m[1].str()) - p.address_offset, hex_value("0x" + m[2].str()) - p.data_offset);
       },
       "DocProse.QuotedDiagnosticsAreWhatPipvolSays and LinuxVm.TheDocumentsQuoteTheRefusalsTheGuestsGive run it"},
      {"Sound Blaster 16 at 0x220, irq 5, dma 1&5", {},
       "the kernel's SB16 driver's long name: FindCardAt.TheCardWhoseLongNameGivesTheBase, the i386 guest of linux_vm"},
      {"0x22 or 0x2200 is another (base|address)", {}, "FindCardAt.NoCardAtTheBase, its rows of 0x22 and 0x2200"},
      {"SoundBlaster holds 0x220 to 0x22F \\(/proc/ioports\\), \\.\\.\\.", {},
       "LinuxVm.TheDocumentsQuoteTheRefusalsTheGuestsGive reads it"},
      {"BLASTER PIPVOL saw: \"A220 I7 D1 H5 T6\" \\(DOSBox's own: none is exported here\\) .*? PIPVOL's exit status: 0",
       {}, "demo: Demo.ReportsWhatTheReadmeShowsForItsCommand compares it with the demo's report"},
      {"For example, BLASTER=\"A240 I7 D1 T6\" bash scripts/demo 3 .*? as PIPVOL 2 3 would\\.", {},
       "demo: DemoInTheReadme.ExamplesInItsProseAreCasesWhoseReportsSayWhatItSays reads it"},
      {"when DOSBox can emulate a card there: 0x220 to 0x2E0 in steps of 0x20; else 0x220\\)", {},
       "demo: Demo.ReportsEachLineAsTheReadmeDescribesIt, its case of a base DOSBox cannot emulate"},
      {"the demo writes a marker, 0x15, there before the run", {},
       "demo: Demo.ReportsEachLineAsTheReadmeDescribesIt, its cases where the marker stays"},
      {"a card at 0x2A0, a base DOSBox cannot emulate", {}, "demo: Demo.ReportsEachLineAsTheReadmeDescribesIt"},
      {"an INT 21h hook", {}, "the DOS interrupt RUNPV's strict DOS hooks: the harness, no byte of the mixer"},

      // The volume of each level, from the rule.
      {"(four) levels,? ([0-9]+) dB apart",
       [](const std::smatch& m) {
         // As many levels as the program has bytes for, and the rule's step.
         std::set<int> bytes(std::begin(p.level_bytes), std::end(p.level_bytes));
         // The set merges equal bytes, so this holds only if the four levels send four different
         // ones.
         EXPECT_EQ(bytes.size(), static_cast<size_t>(kLevels));
         EXPECT_EQ(m[1], "four");
         EXPECT_EQ(number(m[2]), kStepDb);
       }},
      {"calls level ([0-3]) \"mute\": it is ([0-9]+) dB below level ([0-3])",
       [](const std::smatch& m) {
         expect_quietest(number(m[1]));
         // "Below" is written as a positive number, so the quieter level is subtracted from the
         // other: from level 3 to level 0 that is 0 - (-18) = 18.
         EXPECT_EQ(number(m[2]), volume_db(number(m[3])) - volume_db(number(m[1])));
       }},
      {"\"mute\" is level ([0-3]), the quietest, ([0-9]+) dB below level ([0-3]): not silence",
       [](const std::smatch& m) {
         expect_quietest(number(m[1]));
         EXPECT_EQ(number(m[2]), volume_db(number(m[3])) - volume_db(number(m[1])));
       }},
      {"Level ([0-3]) is the quietest, not silence", [](const std::smatch& m) { expect_quietest(number(m[1])); }},
      // The level table; "the mixer's level after a reset" is the SB16 mixer's own default
      // (Creative's programming guide), which no card here can show.
      {"Level Byte Volume ([0-3]) " HEX " (-?[0-9]+) dB, the quietest, the mixer's level after a reset ([0-3]) " HEX
       " (-?[0-9]+) dB ([0-3]) " HEX " (-?[0-9]+) dB ([0-3]) " HEX " (-?[0-9]+) dB, the loudest",
       [](const std::smatch& m) {
         // Each table row fills three groups: level, byte and volume. Row 0 uses groups 1 to 3,
         // and row 3 uses groups 10 to 12.
         for (size_t row = 0; row < kLevels; ++row) {
           SCOPED_TRACE("row " + std::to_string(row + 1));
           const int level = number(m[1 + 3 * row]);
           EXPECT_EQ(level, static_cast<int>(row));
           // The mismatch above does not end the pass, so this keeps the level within level_bytes
           // before it is used as an index.
           if (level < 0 || level >= kLevels) continue;
           EXPECT_EQ(hex_value(m[2 + 3 * row]), p.level_bytes[level]);
           EXPECT_EQ(number(m[3 + 3 * row]), volume_db(level));
         }
         expect_quietest(number(m[1]));
         // Group 10 is the level of the fourth row, the one the table calls the loudest.
         expect_loudest(number(m[10]));
       }},
      {"level n at \\(n - 3\\) x ([0-9]+) dB", [](const std::smatch& m) { EXPECT_EQ(number(m[1]), kStepDb); }},
      {"PIPVOL ([0-3]) ([0-3]), the (quietest|loudest) \\((-?[0-9]+) dB\\)",
       [](const std::smatch& m) {
         const int level = number(m[2]);
         EXPECT_EQ(number(m[4]), volume_db(level));
         if (m[3] == "quietest") expect_quietest(level);
         else expect_loudest(level);
       }},
      {"level ([0-3]) \\(the quietest, (-?[0-9]+) dB\\) to ([0-3]) \\((-?[0-9]+) dB\\)",
       [](const std::smatch& m) {
         expect_quietest(number(m[1]));
         expect_loudest(number(m[3]));
         EXPECT_EQ(number(m[2]), volume_db(number(m[1])));
         EXPECT_EQ(number(m[4]), volume_db(number(m[3])));
       }},
      {"a volume in dB and a word for silence in README", {}, "this guide's account of the finders below"},
      // The usage text's own word, quoted as it prints it.
      {"x is a number between 0 \\(mute\\) and 3 \\(loudest\\)",
       [](const std::smatch& m) { EXPECT_NE(p.usage_text.find(m[0].str() + "\r\n"), std::string::npos); }},

      // The processor and the DOS it needs.
      {"\\b([0-9]*86) or later", [](const std::smatch& m) { EXPECT_EQ(m[1], p.least_processor); }},
      {"a processor before the ([0-9]*86)\\b", [](const std::smatch& m) { EXPECT_EQ(m[1], p.least_processor); }},
      {"The processor is an ([0-9]+), ([0-9]+) or ([0-9]+)\\. PIPVOL does not run on it",
       [](const std::smatch& m) {
         for (size_t i = 1; i <= 3; ++i) expect_refused(m[i]);
         // Every processor before the least is named.
         int before = 0;
         // Counts the models that were refused. With the 386 as the least that is the 8086, 80186
         // and 286, three in all; another refused model in kProcessors would make the sentence's
         // list of three too short.
         for (const auto& [name, runs] : p.runs_on) before += runs ? 0 : 1;
         EXPECT_EQ(before, 3);
       }},
      {"DOSBox is always a 386, so the start-up's refusal of an ([0-9]+) or ([0-9]+) is shown in an 8086 interpreter",
       [](const std::smatch& m) {
         // DOSBox's processor is DOSBox's; the refusals are the program's.
         expect_refused(m[1]);
         expect_refused(m[2]);
       }},
      {"known to be a ([0-9]*86)\\b", [](const std::smatch& m) { EXPECT_EQ(m[1], p.least_processor); }},
      {"the 8086 interpreter", {}, "the harness's interpreter, named after the processor it models"},
      {"8086 start-up and size", {}, "tools/image/check-dos-8086 holds the start-up to 8086 instructions at every build"},
      {"DOS ([0-9]+)\\.([0-9]+) or later",
       [](const std::smatch& m) { EXPECT_EQ(m[1].str() + "." + m[2].str(), dos_version_text(kLeastDos)); }},
      {"DOS older than ([0-9]+\\.[0-9]+)", [](const std::smatch& m) { EXPECT_EQ(m[1], dos_version_text(kLeastDos)); }},
      {"The DOS version is ([0-9]+)\\.([0-9]+) to ([0-9]+\\.[0-9]+)",
       [](const std::smatch& m) {
         EXPECT_EQ(number(m[1]), kLeastDos.major);
         // The range has to start at the .0 of the least version's major number and end at the
         // version just below the least.
         EXPECT_EQ(number(m[2]), 0);
         EXPECT_EQ(m[3], dos_version_text(kBelowLeastDos));
       }},
      {"On DOS ([0-9]+),? (it|PIPVOL) ends at once and prints nothing",
       [](const std::smatch& m) {
         EXPECT_EQ(number(m[1]), 1);
         EXPECT_TRUE(p.dos1_ends_silently);
       }},
      {"as DOS 3\\.1 and later, or an older DOS, take them", {},
       "the DOS conventions RUNPV's strict DOS follows for critical errors, no need of PIPVOL's"},
      {"on DOS 5 and DOS 1", {}, "the versions pipvol_startup_tests runs the start-up on"},

      // Exit statuses outside the lists that DocProse.ExitStatusesAreTheOnesTheDocumentsList runs.
      {"ends with exit status ([0-9]+), the usage text included, unless its output could not be written in full \\(a "
       "full disk\\): that run ends with status ([0-9]+)",
       [](const std::smatch& m) {
         // The sentence gives one status for two kinds of run, so the same number is held against
         // both the level-set run and the usage run.
         EXPECT_EQ(number(m[1]), p.level_set_status);
         EXPECT_EQ(number(m[1]), p.usage_status);
         EXPECT_EQ(number(m[2]), p.full_disk_status);
       }},
      {"--version, that argument alone, prints (pipvol [0-9.]+) and ends with status ([0-9]+)",
       [](const std::smatch& m) {
         // The program's line still has its line feed, which the reader's text has lost, so it is
         // added back for an exact comparison.
         EXPECT_EQ(m[1].str() + "\n", p.version_line);
         EXPECT_EQ(number(m[2]), p.version_status);
       }},
      {"print the name and the version on one line, as at the foot of this page, and end with status ([0-9]+)",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.version_status); }},
      {"Into a pipe whose reader has gone, (build/)?pipvol ends as Unix programs do there: the signal SIGPIPE ends it, "
       "with nothing on standard error \\(a shell gives status 141\\); only where SIGPIPE is ignored does it end with "
       "status 1 and",
       {}, "DocProse.AClosedPipeEndsPipvolAsTheDocumentsSay runs pipvol into such a pipe from a shell"},
      {"on a full disk ends with ([0-9]+), the level set all the same",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.full_disk_status); },
       "dosbox: PipvolInDosbox.LostOutputEndsWithStatusOne shows PIPVOL.COM's"},
      {"At the prompt, DOS shows \\^C and PIPVOL ends \\(errorlevel ([0-9]+)\\)",
       // The caller's handler ends the run through DOS, as PIPVOL's level-set run ends.
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.level_set_status); },
       "dosbox: PipvolInDosbox.BreaksGoOnToTheCallersHandler, a break its caller's handler ends"},
      {"Ctrl-Break included, and PIPVOL ends with exit status ([0-9]+)",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.full_disk_status); },
       "dosbox: PipvolInDosbox.RunTimeErrorAtTheConsoleWaitsForAFreshKey, the failed run's status"},
      {"IF ERRORLEVEL ([0-9]+) sees the failed run",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.full_disk_status); }},
      {"IF ERRORLEVEL ([0-9]+) is true when the status is ([0-9]+) or more",
       [](const std::smatch& m) {
         // IF ERRORLEVEL is true from its number upwards, so the sentence has to give the same
         // number twice.
         EXPECT_EQ(m[1], m[2]);
         EXPECT_EQ(number(m[1]), p.full_disk_status);
       },
       "COMMAND.COM's IF ERRORLEVEL, which runs nowhere here"},
      {"IF ERRORLEVEL ([0-9]+) ECHO PIPVOL failed",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.full_disk_status); }},
      {"standard error says why in one line, and the exit status is ([0-9]+)",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.refused_status); }},
      {"The usage text ends with status ([0-9]+)", [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.usage_status); }},
      {"so status ([0-9]+) says what it wrote, not what the card did",
       [](const std::smatch& m) { EXPECT_EQ(number(m[1]), p.level_set_status); }},

      // Sizes.
      {"at most ([0-9]),([0-9]{3}) bytes",
       [](const std::smatch& m) { EXPECT_LE(p.image_size, std::stoul(m[1].str() + m[2].str())); }},
      {"\\b1\\.44 MB (floppy|image)", [](const std::smatch&) { EXPECT_EQ(p.floppy_size, 1440u * 1024u); }},
      {"\\| bash scripts/demo 2 \\| about [0-9]+ s \\| about [0-9]+ MB of packages \\| about [0-9]+ MB \\| \\| bash "
       "scripts/test, after the demo \\| about [0-9]+ minutes \\| about [0-9]+ MB of packages, and [0-9]+ MB of Debian "
       "kernels for the Linux VMs \\| about [0-9.]+ GB \\|",
       {}, "the two commands measured on a fresh Debian 12: what they download and take, no fact of the program"},
  };
  return all;
}

// The mentions each claim must cover: every one a finder meets lies inside a claim's match.
struct Finder {
  // Names the sort of mention in the failure message; nothing is decided by it.
  const char* kind;
  std::regex pattern;
};

// The patterns are wider than the claims on purpose. They take lower-case digits after 0x and
// processors such as the 486 that have no model here, so an unexpected spelling or value is still
// met and has to be accounted for. Narrowing one lets mentions go by unnoticed.
const std::vector<Finder>& finders() {
  static const std::vector<Finder> all = {
      {"a DOS version", std::regex("\\bDOS [0-9]|\\bolder than [0-9]|\\bversion is [0-9]")},
      {"a processor", std::regex("\\b(8086|80186|80286|286|386|486|586|686)\\b")},
      {"an exit status",
       std::regex("\\b(exit status|exit code|status|status is|errorlevel|ERRORLEVEL|ends with|exits with) [0-9]+\\b")},
      {"a size", std::regex("\\b[0-9][0-9,.]* ?(bytes|KB|KiB|MB|MiB|GB)\\b")},
      {"a byte", std::regex("\\b(0x[0-9A-Fa-f]{2}|[0-9A-F]{2}h)\\b")},
      {"a register", std::regex("\\b[Rr]egisters? (0x)?[0-9A-F]+h?\\b")},
      {"a port", std::regex("\\b(0x[0-9A-Fa-f]{3,4}|[0-9A-F]{3}h)\\b|\\b(uses|use|to|address|at|is) 2[0-9A-F]{2}\\b")},
      {"a port's offset", std::regex("\\+ ?[0-9]+\\b")},
      {"a volume", std::regex("[-+]?[0-9]+ ?dB\\b")},
      {"a word for silence", std::regex("\\b([Mm]ute[ds]?|[Mm]uting|[Ss]ilen(t|ce|ced))\\b")},
  };
  return all;
}

TEST(DocFacts, EveryFactTheDocumentsStateIsTheProgramsOwn) {
  const ProgramFacts& p = program();
  // This and the next assertions end the test while a fact still has its starting value; otherwise
  // the claims would be compared with zeros and fail with misleading messages.
  ASSERT_NE(p.speaker_register, 0) << "the program set no level";
  ASSERT_FALSE(p.least_processor.empty()) << "the start-up went on on no processor";
  ASSERT_GT(p.image_size, 0u);
  ASSERT_GT(p.floppy_size, 0u) << "no floppy image in " << PIPVOL_RELEASE_DIR;
  // A claim looks up its quotation in this text, so the text itself is first held against the
  // expected one.
  ASSERT_EQ(p.usage_text, kUsage);
  // Counted over all the documents together, since a claim may be made in just one of them.
  std::vector<int> uses(claims().size(), 0);
  for (const Document& document : documents()) {
    SCOPED_TRACE(document.name);
    // A document that could not be read would hold no mentions, and so would pass without anything
    // being checked.
    ASSERT_FALSE(document.text.empty());
    // Half-open ranges of offsets, start included and end not, begun afresh for each document
    // because offsets mean nothing in another one.
    std::vector<std::pair<size_t, size_t>> covered;
    for (size_t i = 0; i < claims().size(); ++i) {
      const Claim& claim = claims()[i];
      const std::regex pattern(claim.pattern);
      // The matches of one pattern never overlap, but those of different claims may, and each then
      // runs its own check.
      for (std::sregex_iterator it(document.text.begin(), document.text.end(), pattern), end; it != end; ++it) {
        // Refers to the match inside the iterator, so it holds only until the iterator moves on.
        const std::smatch& m = *it;
        SCOPED_TRACE(m.str());
        ++uses[i];
        // Recorded before the check and whatever its result, so a wrong value is reported once, by
        // its claim, and not again as a mention that no claim checks.
        covered.emplace_back(static_cast<size_t>(m.position(0)), static_cast<size_t>(m.position(0) + m.length(0)));
        EXPECT_TRUE(claim.check || claim.shown[0] != '\0') << "a claim with no check and no word on where it is shown";
        if (claim.check) claim.check(m);
      }
    }
    for (const Finder& finder : finders()) {
      for (std::sregex_iterator it(document.text.begin(), document.text.end(), finder.pattern), end; it != end; ++it) {
        const size_t from = static_cast<size_t>(it->position(0)), to = from + static_cast<size_t>(it->length(0));
        bool inside = false;
        // The whole mention must lie in a single range. With a claim at 100 to 118, a mention at
        // 110 to 114 is inside, while one at 115 to 120 is not, even if another claim begins at
        // 118.
        for (const auto& [start, stop] : covered) inside = inside || (start <= from && to <= stop);
        // Up to 60 characters before the mention and 40 after it are shown. The test avoids an
        // unsigned wrap near the start: a mention at 10 to 14 is shown from 0 with a length of 54.
        const size_t context = from < 60 ? 0 : from - 60;
        EXPECT_TRUE(inside) << finder.kind << " that no claim checks: \"" << it->str() << "\" in ..."
                            << document.text.substr(context, to + 40 - context) << "...";
      }
    }
  }
  for (size_t i = 0; i < claims().size(); ++i) {
    // Asked only after the last document. A pattern that matches nowhere checks nothing, so when a
    // sentence is reworded or removed its claim must be changed or removed with it.
    EXPECT_GT(uses[i], 0) << "no document makes the claim " << claims()[i].pattern;
  }
}

}  // namespace
#endif
