// Which ALSA card sits at a base port, read from the text of /proc/asound/cards.
// posix: plain text parsing, no system calls.
#include "host/posix/sound_cards.h"

namespace {

// The kernel writes two lines a card: "%2i [%-15s]: %s - %s" with its number, id, driver
// and short name, then its long name after 22 blanks. With no card the file holds only
// "--- no soundcards ---".

struct Line {
  size_t begin;
  size_t end;  // at the line end, or the end of the text
};

Line line_at(const char* text, size_t length, size_t begin) {
  size_t end = begin;
  while (end < length && text[end] != '\n') ++end;
  return Line{begin, end};
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The ISA drivers write their base in lower case ("at 0x%lx"); 16 for any other byte.
unsigned hex_value(char c) {
  if (is_digit(c)) return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return 16;
}

bool is_word_byte(char c) {
  char lower = static_cast<char>(c | 0x20);
  return is_digit(c) || (lower >= 'a' && lower <= 'z') || c == '_';
}

// The card number of a first line: blanks, digits, a blank and '['; false for any other line.
bool card_number(const char* text, Line line, unsigned& number) {
  size_t at = line.begin;
  while (at < line.end && text[at] == ' ') ++at;
  size_t digits = at;
  number = 0;
  // The kernel numbers at most 256 cards: three digits.
  while (at < line.end && is_digit(text[at]) && at - digits < 3) number = number * 10 + unsigned(text[at++] - '0');
  return at > digits && at + 1 < line.end && text[at] == ' ' && text[at + 1] == '[';
}

// Whether the long name holds the word "at" followed by " 0x" and a hexadecimal number
// that is `base`, the number ending where the word does.
bool names_base(const char* text, Line line, uint16_t base) {
  static const char kAt[] = " at 0x";
  const size_t at_length = sizeof kAt - 1;
  for (size_t at = line.begin; at + at_length <= line.end; ++at) {
    size_t i = 0;
    while (i < at_length && text[at + i] == kAt[i]) ++i;
    if (i < at_length) continue;
    const size_t number = at + at_length;
    size_t digit = number;
    uint32_t value = 0;
    // Eight digits at most, so that the value cannot overflow; a ninth is a word byte
    // after them, and no port.
    for (; digit < line.end && digit - number < 8 && hex_value(text[digit]) < 16; ++digit) {
      value = value * 16 + hex_value(text[digit]);
    }
    bool word_ends = digit == line.end || !is_word_byte(text[digit]);
    if (digit > number && word_ends && value == base) return true;
  }
  return false;
}

}  // namespace

CardAtBase find_card_at(const char* text, size_t length, uint16_t base) {
  size_t begin = 0;
  while (begin < length) {
    Line first = line_at(text, length, begin);
    begin = first.end + 1;
    unsigned number = 0;
    if (!card_number(text, first, number) || begin >= length) continue;
    Line second = line_at(text, length, begin);
    unsigned ignored = 0;
    if (card_number(text, second, ignored)) continue;  // a card line without its long name
    begin = second.end + 1;
    // The indent's blanks belong to the line but not to the name.
    if (names_base(text, second, base)) {
      size_t name = second.begin;
      while (name < second.end && text[name] == ' ') ++name;
      return CardAtBase{true, number, name, second.end - name};
    }
  }
  return CardAtBase{};
}
