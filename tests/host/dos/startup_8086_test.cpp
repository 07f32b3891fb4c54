// PIPVOL.COM's start-up up to processor_known, run in the 8086 interpreter: an 8086 or 286
// hears about its processor whatever the memory, and a 386 goes on with the stack inside
// the block or hears about the memory; no run writes outside the program's block, whatever
// the registers DOS does not define hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "harness/elf/elf_symbols.h"
#include "harness/native/files.h"
#include "harness/cpu8086/startup_run.h"

// Names for the test's failure messages.
void PrintTo(Processor processor, std::ostream* out) {
  static const char* const names[] = {"8086", "286", "386"};
  *out << names[static_cast<int>(processor)];
}

void PrintTo(DosVersion dos, std::ostream* out) {
  *out << "DOS " << int{dos.major} << "." << int{dos.minor};
}

void PrintTo(Ending ending, std::ostream* out) {
  static const char* const names[] = {"reached processor_known", "exited by function 4Ch",
                                      "ended by INT 20h", "failed"};
  *out << names[static_cast<int>(ending)];
}

namespace {

const std::string kNeeds386 = "PIPVOL needs a 386 or later processor\r\n";
const std::string kNoMemory = "Not enough memory\r\n";
constexpr uint32_t kParagraph = 16;
constexpr uint32_t kSegmentBytes = 0x10000;
constexpr uint16_t kSegmentParagraphs = 0x1000;  // from here on the stack stays at DOS's FFFEh
constexpr uint16_t kDosStackTop = 0xFFFE;
constexpr uint16_t kRoomyParagraphs = 0x9000;  // what a 640 KiB machine leaves a program
constexpr uint32_t kImageOffset = 0x100;
constexpr int kRefusalStatus = 1;

// PIPVOL.COM with what its ELF says about it.
struct Program {
  std::vector<uint8_t> image;
  uint16_t processor_known = 0;
  uint32_t least_bytes = 0;  // the zero-initialised data's end plus the least stack
  std::string problem;       // why the program could not be read
};

Program read_program() {
  Program program;
  const std::string bytes = read_file(PIPVOL_COM);
  program.image.assign(bytes.begin(), bytes.end());
  std::map<std::string, uint32_t> symbols = elf_symbols(PIPVOL_COM_ELF);
  for (const char* name : {"processor_known", "__bss_end", "STACK_RESERVE"}) {
    if (symbols.count(name) == 0) program.problem += std::string(PIPVOL_COM_ELF " lacks ") + name + ". ";
  }
  if (program.image.empty()) program.problem += "cannot read " PIPVOL_COM;
  program.processor_known = static_cast<uint16_t>(symbols["processor_known"]);
  program.least_bytes = symbols["__bss_end"] + symbols["STACK_RESERVE"];
  return program;
}

const Program& program() {
  static const Program read = read_program();
  return read;
}

enum class Block { kRoomy, kLeast, kTooSmall, kBelow64K, kAt64K, kAbove64K };

uint16_t paragraphs(Block block) {
  uint32_t least = program().least_bytes;
  switch (block) {
    case Block::kRoomy:
      return kRoomyParagraphs;
    case Block::kLeast:
      return static_cast<uint16_t>((least + kParagraph - 1) / kParagraph);
    case Block::kTooSmall:
      return static_cast<uint16_t>((least - 1) / kParagraph);
    case Block::kBelow64K:
      return kSegmentParagraphs - 1;
    case Block::kAt64K:
      return kSegmentParagraphs;
    case Block::kAbove64K:
      break;
  }
  return kSegmentParagraphs + 1;
}

void PrintTo(Block block, std::ostream* out) { *out << paragraphs(block) << " paragraphs"; }

// How the program is entered: with the registers MS-DOS leaves and SP = FFFEh, as every
// DOS sets SP whatever the block; with junk in every register DOS does not define; and
// with junk and SP already inside the block, at its last word, as a loader might set it,
// where the start-up must leave the stack.
enum class Entry { kAsMsDos, kJunk, kStackInside };

void PrintTo(Entry entry, std::ostream* out) {
  static const char* const names[] = {"MS-DOS's registers", "junk registers", "junk registers, SP inside"};
  *out << names[static_cast<int>(entry)];
}

using Case = std::tuple<Processor, Block, DosVersion, Entry>;

class StartupBeforeTheProcessorIsKnown : public testing::TestWithParam<Case> {};

TEST_P(StartupBeforeTheProcessorIsKnown, NamesTheProcessorOrTheMemoryOrGoesOn) {
  auto [processor, block, dos, entry] = GetParam();
  ASSERT_EQ(program().problem, "");
  uint16_t block_paragraphs = paragraphs(block);
  uint32_t block_bytes = std::min(block_paragraphs * kParagraph, kSegmentBytes);
  ASSERT_GE(block_bytes, kImageOffset + program().image.size()) << "DOS could not load it here";
  uint16_t entry_sp = entry == Entry::kStackInside ? static_cast<uint16_t>(block_bytes - 2) : kDosStackTop;

  StartupRun run = run_startup({.image = program().image,
                                .processor = processor,
                                .dos = dos,
                                .block_paragraphs = block_paragraphs,
                                .stop_at = program().processor_known,
                                .registers = entry == Entry::kAsMsDos ? EntryRegisters::kAsMsDos : EntryRegisters::kJunk,
                                .sp = entry_sp});
  ASSERT_NE(run.ending, Ending::kFailed) << run.failure;
  auto outside = std::find_if(run.writes.begin(), run.writes.end(),
                              [&](uint16_t at) { return at >= block_bytes; });
  if (outside != run.writes.end()) {
    ADD_FAILURE() << "wrote at " << std::hex << *outside << "h, beyond the block's " << block_bytes
                  << "h bytes";
  }

  // The stack's top for the memory check: the block's end where SP lay past it, else SP.
  uint32_t stack_top = std::min<uint32_t>(block_bytes, entry_sp);
  bool fits = stack_top >= program().least_bytes;
  if (processor == Processor::k386 && fits) {
    EXPECT_EQ(run.ending, Ending::kReachedStop) << "output: " << run.output;
    EXPECT_EQ(run.sp, stack_top);
    return;
  }
  if (dos.major >= 2) {
    EXPECT_EQ(run.ending, Ending::kExited);
    EXPECT_EQ(run.exit_status, kRefusalStatus);
    EXPECT_EQ(run.output, processor == Processor::k386 ? kNoMemory : kNeeds386);
  } else {
    EXPECT_EQ(run.ending, Ending::kEnded);
    EXPECT_EQ(run.output, "");
  }
}

std::string case_name(const testing::TestParamInfo<Case>& info) {
  static const char* const processors[] = {"On8086", "On286", "On386"};
  static const char* const blocks[] = {"Roomy",    "Least", "TooSmall",
                                       "Below64K", "At64K", "Above64K"};
  static const char* const entries[] = {"MsDos", "Junk", "StackInside"};
  auto [processor, block, dos, entry] = info.param;
  std::string version = dos.major == 0 ? "Dos1WithoutVersionCall"
                                       : "Dos" + std::to_string(dos.major) + std::to_string(dos.minor);
  return std::string(processors[static_cast<int>(processor)]) + "_" +
         blocks[static_cast<int>(block)] + "_" + version + "_" + entries[static_cast<int>(entry)];
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupBeforeTheProcessorIsKnown,
    testing::Combine(testing::Values(Processor::k8086, Processor::k286, Processor::k386),
                     testing::Values(Block::kRoomy, Block::kLeast, Block::kTooSmall,
                                     Block::kBelow64K, Block::kAt64K, Block::kAbove64K),
                     testing::Values(DosVersion{5, 0}, DosVersion{1, 0}, DosVersion{0, 0}),
                     testing::Values(Entry::kAsMsDos, Entry::kJunk, Entry::kStackInside)),
    case_name);

}  // namespace
