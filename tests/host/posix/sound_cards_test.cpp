// The card at a base port, as /proc/asound/cards tells it.
#include "host/posix/sound_cards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file as the kernel writes it for QEMU's SB16 under the ISA driver, beside a PCI card.
const std::string kSb16AndPci =
    " 0 [SB16           ]: SB16 - Sound Blaster 16\n"
    "                      Sound Blaster 16 at 0x220, irq 5, dma 1&5\n"
    " 1 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
    "                      HDA Intel PCH at 0xf7f10000 irq 31\n";

struct Found {
  bool found;
  unsigned number;
  std::string name;
};

Found look_in(const char* text, size_t length, uint16_t base) {
  CardAtBase card = find_card_at(text, length, base);
  return Found{card.found, card.number, card.found ? std::string(text + card.name_offset, card.name_length) : ""};
}

bool operator==(const Found& a, const Found& b) {
  return a.found == b.found && a.number == b.number && a.name == b.name;
}

// The file's text is read from a buffer of its own size, where a read past its end is a
// fault the address sanitizer reports, and again with bytes after it that would finish a
// base cut short at the end or count as a card's lines if read: both must find the same.
Found look(const std::string& text, uint16_t base) {
  std::vector<char> exact(text.begin(), text.end());
  Found found = look_in(exact.data(), exact.size(), base);
  std::string followed = text + "0 \n 7 [SB16           ]: SB16 - Sound Blaster 16\n at 0x220\n";
  EXPECT_TRUE(look_in(followed.data(), text.size(), base) == found) << "bytes past the end were read";
  return found;
}

void expect_found(const std::string& text, uint16_t base, unsigned number, const std::string& name) {
  Found found = look(text, base);
  ASSERT_TRUE(found.found);
  EXPECT_EQ(found.number, number);
  EXPECT_EQ(found.name, name);
}

TEST(FindCardAt, TheCardWhoseLongNameGivesTheBase) {
  expect_found(kSb16AndPci, 0x220, 0, "Sound Blaster 16 at 0x220, irq 5, dma 1&5");
  // The second card, numbered as its line says, and a long name at the very end of the text.
  const std::string second =
      " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
      "                      HDA Intel PCH at 0xf7f10000 irq 31\n"
      "12 [SB16           ]: SB16 - Sound Blaster 16\n"
      "                      Sound Blaster 16 at 0x240, irq 7, dma 1&5";
  expect_found(second, 0x240, 12, "Sound Blaster 16 at 0x240, irq 7, dma 1&5");
  // The kernel numbers up to 256 cards.
  expect_found("255 [SB16           ]: SB16 - Sound Blaster 16\n"
               "                      Sound Blaster 16 at 0x220, irq 5, dma 1&5\n",
               0x220, 255, "Sound Blaster 16 at 0x220, irq 5, dma 1&5");
  expect_found(" 3 [Pro            ]: SB8 - Sound Blaster Pro\n"
               "                      Sound Blaster Pro at 0x2a0, irq 5, dma 1\n",
               0x2A0, 3, "Sound Blaster Pro at 0x2a0, irq 5, dma 1");
  // The base as the text's last bytes; a line of another form before the card line, whose
  // first byte is the number's; a long name that starts with a digit; a card line that
  // ends at its '['.
  expect_found(" 0 [SB16           ]: SB16 - Sound Blaster 16\n                      Sound Blaster 16 at 0x220",
               0x220, 0, "Sound Blaster 16 at 0x220");
  expect_found("not a card\n12 [SB16           ]: SB16 - Sound Blaster 16\n"
               "                      Sound Blaster 16 at 0x220, irq 5\n",
               0x220, 12, "Sound Blaster 16 at 0x220, irq 5");
  expect_found(" 1 [SB16           ]: SB16 - Sound Blaster 16\n                      16-bit card at 0x220\n",
               0x220, 1, "16-bit card at 0x220");
  expect_found(" 2 [\n                      Sound Blaster 16 at 0x220\n", 0x220, 2, "Sound Blaster 16 at 0x220");
}

// Only the whole number after "at 0x" counts: a prefix of the base, the base as a prefix
// of a longer number, or the base elsewhere in the line name another card.
TEST(FindCardAt, NoCardAtTheBase) {
  struct Row {
    const char* why;
    std::string text;
    uint16_t base;
  };
  auto card = [](const std::string& long_name) {
    return " 0 [SB16           ]: SB16 - Sound Blaster 16\n                      " + long_name + "\n";
  };
  auto card_at_the_end = [&](const std::string& long_name) {
    std::string text = card(long_name);
    text.pop_back();
    return text;
  };
  const Row rows[] = {
      {"no sound cards", "--- no soundcards ---\n", 0x220},
      {"an empty file", "", 0x220},
      {"another base", kSb16AndPci, 0x240},
      {"0x22 is a prefix of the base", card("Sound Blaster 16 at 0x22, irq 5"), 0x220},
      {"0x2200 holds the base as a prefix", card("Sound Blaster 16 at 0x2200, irq 5"), 0x220},
      {"0x220 followed by a letter", card("Sound Blaster 16 at 0x220h, irq 5"), 0x220},
      {"0x220 followed by the last letter", card("Sound Blaster 16 at 0x220Z, irq 5"), 0x220},
      {"a byte that is no digit inside the number", card("Sound Blaster 16 at 0x22_, irq 5"), 0x228},
      {"the base as another card's memory address", card("HDA Intel at 0xf7f10220 irq 31"), 0x220},
      {"the base not after \"at\"", card("Sound Blaster 16 at 0x240, mpu 0x220"), 0x220},
      {"\"at\" inside a word", card("Sound Blaster 16 flat 0x220, irq 5"), 0x220},
      {"the base only in the first line",
       " 0 [SB16           ]: SB16 - Sound Blaster 16 at 0x220\n                      Sound Blaster 16\n", 0x220},
      {"a '[' without a card number before it",
       "X[SB16           ]: SB16 - Sound Blaster 16\n                      Sound Blaster 16 at 0x220\n", 0x220},
      {"a card number of four digits",
       "1000 [SB16           ]: SB16 - Sound Blaster 16\n                      Sound Blaster 16 at 0x220\n", 0x220},
      {"a first line without its long name", " 0 [SB16           ]: SB16 - Sound Blaster 16 at 0x220", 0x220},
      // Lines cut short at the end of the text, with no line end after them.
      {"a base cut short at the end",
       " 0 [SB16           ]: SB16 - Sound Blaster 16\n                      Sound Blaster 16 at 0x22", 0x220},
      {"a card number alone at the end", "--- no soundcards ---\n 1", 0x220},
      {"blanks alone at the end", "--- no soundcards ---\n   ", 0x220},
      {"a card line that ends after its number's blank", "--- no soundcards ---\n 0 ", 0x220},
      {"\" at 0x\" at the end", card_at_the_end("Sound Blaster 16 at 0x"), 0x220},
      {"\" at 0\" at the end", card_at_the_end("Sound Blaster 16 at 0"), 0x220},
      // The kernel's drivers write it in lower case; a number that does not end where its
      // word does is not read as another.
      {"upper-case digits", card("Sound Blaster Pro at 0x2A0, irq 5"), 0x2A0},
      {"\"at 0x\" without digits is no base, not even 0", card("Sound Blaster 16 at 0x, irq 5"), 0x0},
      {"the base without \"at 0x\"", card("Sound Blaster 16 port 220, irq 5"), 0x220},
      {"nine digits", card("Sound Blaster 16 at 0x000000220, irq 5"), 0x220},
      {"eight digits and a letter", card("Sound Blaster 16 at 0x00000220a, irq 5"), 0x220},
      {"more than eight digits", card("Sound Blaster 16 at 0x000000000220, irq 5"), 0x220},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_FALSE(look(row.text, row.base).found);
  }
}

TEST(FindCardAt, ReadsEachCardFromItsOwnTwoLines) {
  // A card line whose long name is missing must not take the next card's first line as it.
  const std::string text =
      " 0 [First          ]: X - First\n"
      " 1 [SB16           ]: SB16 - Sound Blaster 16\n"
      "                      Sound Blaster 16 at 0x220, irq 5, dma 1&5\n";
  expect_found(text, 0x220, 1, "Sound Blaster 16 at 0x220, irq 5, dma 1&5");
  // A long name that starts as a card's first line does (a digit, a bracket) is still the
  // long name: a first line has blanks, a number, a blank and a bracket, in that order.
  expect_found(" 4 [X              ]: X - X\n                      3D Sound at 0x220, irq 5\n", 0x220, 4,
               "3D Sound at 0x220, irq 5");
  expect_found(" 4 [X              ]: X - X\n                      [X] Sound at 0x220, irq 5\n", 0x220, 4,
               "[X] Sound at 0x220, irq 5");
  // Leading zeros and a number at the end of the line give the same base; every digit
  // counts.
  expect_found(" 2 [X              ]: X - X\n                      X at 0x0220\n", 0x220, 2, "X at 0x0220");
  expect_found(" 2 [X              ]: X - X\n                      X at 0x00000220\n", 0x220, 2, "X at 0x00000220");
  expect_found(" 2 [X              ]: X - X\n                      X at 0x2af, irq 5\n", 0x2AF, 2,
               "X at 0x2af, irq 5");
  expect_found(" 2 [X              ]: X - X\n                      X at 0x2b9, irq 5\n", 0x2B9, 2,
               "X at 0x2b9, irq 5");
}

}  // namespace
