// The example blocks of README.md and the manual, read as data: command tails with the
// level they set, BLASTER values with the address and notice they give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// A row of a "You type / Level set" block: what follows PIPVOL on the command line, as
/// DOS hands it over (the blank after the name included), and the level it sets.
struct TailExample {
  std::string row;
  std::string tail;
  int level;  // 0 to 3, or kUsageText
};
constexpr int kUsageText = -1;

/// A row of a "The line in AUTOEXEC.BAT / Address / Notice" block.
struct BlasterExample {
  std::string row;
  std::string value;   // what follows SET BLASTER=; empty: the variable is removed
  uint16_t base_port;  // the address column, read as hexadecimal
  std::string notice;  // words of the notice PIPVOL prints, or empty for none
};

struct DocExamples {
  std::vector<TailExample> tails;
  std::vector<BlasterExample> blasters;
  int tail_blocks = 0;
  int blaster_blocks = 0;
  std::vector<std::string> unreadable;  // rows inside a block that fit none of its forms
};

/// Finds every block in `text`. A block is a heading line and the lines after it up to
/// the first empty one; each column starts where the heading's word for it starts.
DocExamples read_doc_examples(const std::string& text);

/// The lines of every block whose heading line reads `heading` (blanks around it aside),
/// up to the first empty line, each without its leading blanks: lines a reader types.
std::vector<std::vector<std::string>> read_typed_blocks(const std::string& text, const std::string& heading);
