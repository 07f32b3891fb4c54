// Command tail normalisation as the logic receives it.
#include <gtest/gtest.h>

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

}  // namespace
