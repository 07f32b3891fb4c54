// Command tail normalisation as the logic receives it.
#include <gtest/gtest.h>

#include <cstring>

#include "host/command_tail.h"
#include "host/host.h"
#include "harness/recording/recording_host.h"

namespace {

std::string received;
void read_tail() {
  Text tail = read_command_tail();
  received.assign(reinterpret_cast<const char*>(tail.bytes), tail.length);
}

std::string normalised(const std::string& raw) {
  received = "(not read)";
  run_on_recording_host(RunSetup{{}, raw}, read_tail);
  return received;
}

TEST(ReadCommandTail, Normalises) {
  struct Row {
    std::string raw;
    std::string tail;
  };
  const Row rows[] = {
      {"", ""},
      {"    ", ""},
      {" 2", "2"},
      {" 2 ", "2 "},
      {"   3", "3"},
      {" a", "A"},
      {" \t2", "\t2"},  // only blanks are skipped
      {" 2 3", "2 3"},
      {" hello World", "HELLO WORLD"},
      {" {az}`", "{AZ}`"},  // the bytes around a..z stay
      {" \xE1\x80\xFF", "\xE1\x80\xFF"},
      {" 2\r3", "2"},
      {std::string(" 2\0" "3", 4), "2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.raw);
    EXPECT_EQ(normalised(row.raw), row.tail);
  }
}

TEST(ReadCommandTail, EveryByteComesBackRaisedOrAsItIs) {
  for (int byte = 1; byte < 256; ++byte) {
    if (byte == ' ' || byte == '\r') continue;
    SCOPED_TRACE(byte);
    char expected = static_cast<char>(byte >= 'a' && byte <= 'z' ? byte - 32 : byte);
    EXPECT_EQ(normalised(std::string(" ") + static_cast<char>(byte)), std::string(1, expected));
  }
}

TEST(ReadCommandTail, HoldsAtMostOneHundredTwentySixBytes) {
  EXPECT_EQ(normalised(std::string(126, 'x')), std::string(126, 'X'));
  // The raw area's last byte is DOS's carriage return, never part of the tail.
  EXPECT_EQ(normalised(std::string(200, 'x')), std::string(126, 'X'));
}

// A raw area whose carriage return is missing, as a parent's EXEC can leave it: the tail
// still stops short of the area's last byte.
TEST(FindCommandTail, StopsBeforeTheRawAreasLastByte) {
  struct Row {
    char fill;
    TailSpan span;
  };
  const Row rows[] = {{'x', {0, 126}}, {' ', {126, 0}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(1, row.fill));
    uint8_t raw[kRawCommandTailSize];
    std::memset(raw, row.fill, sizeof raw);
    TailSpan span = find_command_tail(raw);
    EXPECT_EQ(span.offset, row.span.offset);
    EXPECT_EQ(span.length, row.span.length);
  }
}

TEST(CopyTailRaisingLetters, WritesExactlyTheLengthGiven) {
  const uint8_t from[] = "abc";
  uint8_t out[4] = {'-', '-', '-', '-'};
  copy_tail_raising_letters(from, 2, out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), 4), "AB--");
}

// The tail taken last fills the string space to its end and not a byte beyond.
TEST(ReadCommandTail, FillsTheStringSpaceToItsEndAndNoFurther) {
  received = "(not read)";
  RunResult result = run_on_recording_host(RunSetup{.tail = " 2 3", .string_space = 3}, read_tail);
  EXPECT_EQ(received, "2 3");
  EXPECT_FALSE(result.wrote_past_string_space);
}

}  // namespace
