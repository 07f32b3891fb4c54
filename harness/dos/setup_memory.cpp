// RUNPV's memory probes: the run in little memory (MEM), in a block right below a block
// of pattern that shows every byte the run writes above its own (SANDWICH), or in a block
// of exactly the size asked for (BLOCK).
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/data_areas.h"
#include "harness/dos/helper_text.h"
#include "harness/dos/runpv_setups.h"

namespace {

constexpr uint16_t kPatternParagraphs = 0x1000;  // 64 KiB: all a runaway stack can reach

// The paragraphs DOS takes for the child's copy of the environment, with some spare.
uint16_t child_environment_paragraphs(const Case& c) {
  return static_cast<uint16_t>((c.environment_size + 2 + 2 + 80 + 15) / 16);
}

// ---- MEM ----

uint16_t filler;  // the memory taken beyond what the run is left

void leave_little_memory(const Case& c) {
  // DOS gives the copy of the environment its own block, then the program the rest.
  uint16_t largest = dos_largest_block();
  uint16_t keep = static_cast<uint16_t>(c.memory + child_environment_paragraphs(c) + 2);
  if (largest > keep) filler = dos_allocate(static_cast<uint16_t>(largest - keep));
}

// ---- SANDWICH ----

// The child's block before the run, the pattern block right above it, and the rest of
// memory, taken.
struct Sandwich {
  uint16_t child, pattern, filler;
};
Sandwich sandwich;

uint8_t pattern_byte(uint16_t offset) {
  return static_cast<uint8_t>(offset ^ (offset >> 8) ^ 0xA5);
}

void fill_pattern(uint16_t segment) {
  uint16_t offset = 0;
  do {
    poke_far(segment, offset, pattern_byte(offset));
  } while (++offset != 0);
}

void set_up_sandwich(const Case& c) {
  // The child's block must be the largest free one: the pattern block sits right
  // above it and everything above that is taken.
  sandwich.child = dos_allocate(static_cast<uint16_t>(c.sandwich + child_environment_paragraphs(c) + 2));
  sandwich.pattern = dos_allocate(kPatternParagraphs);
  if (sandwich.pattern != 0) fill_pattern(sandwich.pattern);
  uint16_t rest = dos_largest_block();
  if (rest != 0) sandwich.filler = dos_allocate(rest);
  if (sandwich.child != 0) dos_free(sandwich.child);
}

// The child's program segment prefix, found after the run between `from` and the
// pattern block: INT 20h at its start, its memory top at the pattern block's header, and
// this program as its parent. 0 when there is none.
uint16_t find_child_psp(uint16_t from, uint16_t pattern) {
  for (uint16_t segment = from; segment < pattern; ++segment) {
    if (peek_far_word(segment, psp::kInt20) == psp::kInt20Instruction &&
        peek_far_word(segment, psp::kMemoryTop) == pattern - 1 && peek_far_word(segment, psp::kParent) == code_segment()) {
      return segment;
    }
  }
  return 0;
}

// DOS starts a .COM program with SP = FFFEh whatever its block and writes there before
// the program's first instruction (the zero word for a RET, and DOSBox its own start
// frame): the top 8 bytes of the child's 64 KiB are not the program's writes.
constexpr uint32_t kLoaderStackBytes = 8;

uint16_t pattern_changes(uint16_t segment, uint16_t child) {
  uint32_t loader_end = (static_cast<uint32_t>(child) << 4) + 0x10000;
  uint16_t changed = 0, offset = 0;
  do {
    uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
    bool by_loader = address < loader_end && address >= loader_end - kLoaderStackBytes;
    if (!by_loader && peek_far(segment, offset) != pattern_byte(offset) && changed != 0xFFFF) ++changed;
  } while (++offset != 0);
  return changed;
}

// ---- BLOCK ----

// The program's block has exactly the size asked for when it is the largest free one and
// the copy of the environment goes first into a hole below it (DOS takes the first block
// that fits for that copy, then the largest for a .COM program). A one-paragraph block
// between the two keeps DOS from joining them; all other memory is taken.
constexpr uint8_t kMostTaken = 8;  // the other free blocks, taken for the run
struct ExactBlock {
  uint16_t program;
  uint16_t separator;
  uint16_t taken[kMostTaken];
  uint8_t taken_count;
};
ExactBlock exact;

void set_up_exact_block(const Case& c) {
  exact = ExactBlock{};
  uint16_t hole = dos_allocate(child_environment_paragraphs(c));
  exact.separator = dos_allocate(1);
  exact.program = dos_allocate(c.block);
  for (uint16_t largest; exact.taken_count < kMostTaken && (largest = dos_largest_block()) != 0;) {
    exact.taken[exact.taken_count++] = dos_allocate(largest);
  }
  if (exact.program != 0) {
    // No segment prefix from an earlier run may be taken for this one's: its INT 20h
    // goes.
    poke_far(exact.program, 0, 0);
    dos_free(exact.program);
  }
  if (hole != 0) dos_free(hole);
}

// The paragraphs from the program's segment prefix to the memory top it holds at offset
// 2, or 0 when the block holds no segment prefix of a child of this program.
uint16_t exact_block_got() {
  uint16_t segment = exact.program;
  if (segment == 0 || peek_far_word(segment, psp::kInt20) != psp::kInt20Instruction ||
      peek_far_word(segment, psp::kParent) != code_segment()) {
    return 0;
  }
  return static_cast<uint16_t>(peek_far_word(segment, psp::kMemoryTop) - segment);
}

void release_exact_block() {
  for (uint8_t i = 0; i < exact.taken_count; ++i) dos_free(exact.taken[i]);
  if (exact.separator != 0) dos_free(exact.separator);
}

}  // namespace

void set_up_memory(const Case& c) {
  filler = 0;
  if (c.memory != 0) leave_little_memory(c);
  sandwich = Sandwich{};
  if (c.sandwich != 0) set_up_sandwich(c);
  if (c.block != 0) set_up_exact_block(c);
}

void take_back_memory(const Case& c, RunRecord& record) {
  if (filler != 0) dos_free(filler);
  record.block_got = c.block != 0 ? exact_block_got() : 0;
  if (c.block != 0) release_exact_block();
  uint16_t child = sandwich.pattern != 0 ? find_child_psp(sandwich.child, sandwich.pattern) : 0;
  record.pattern_changes = child != 0 ? pattern_changes(sandwich.pattern, child) : 0xFFFF;
  if (sandwich.filler != 0) dos_free(sandwich.filler);
  if (sandwich.pattern != 0) dos_free(sandwich.pattern);
}
