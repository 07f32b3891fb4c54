// The level byte for every character, and the writes and line of each level.
#include <gtest/gtest.h>

#include "app/speaker_level.h"
#include "harness/recording/recording_host.h"

namespace {

// Checks the level byte for all 256 character codes, then runs the level setter on the recording
// host and compares its port writes and printed line.
TEST(LevelByte, EveryCharacterGivesALevel) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    // Codes are read without sign: 128..255 are above '3', so they are the loudest.
    uint8_t expected = code <= '0' ? 0x00 : code == '1' ? 0x40 : code == '2' ? 0x80 : 0xC0;
    EXPECT_EQ(level_byte_for(static_cast<uint8_t>(code)), expected);
  }
}

// set_level takes no arguments, so it reads its input from these two variables, which must be set
// before each run.
uint16_t base_port;
uint8_t level_character;
void set_level() { set_speaker_level(base_port, level_character); }

TEST(SetSpeakerLevel, WritesAddressThenDataThenConfirms) {
  struct Case {
    uint16_t base_port;
    uint8_t character;
    uint8_t level_byte;
    char digit;
  };
  // '9' at base 0x240 expects 0x3B at 0x244, 0xC0 at 0x245 and the digit 3 in the line, not 9.
  const Case cases[] = {
      {0x220, '0', 0x00, '0'}, {0x220, '1', 0x40, '1'}, {0x220, '2', 0x80, '2'},
      {0x220, '3', 0xC0, '3'}, {0x240, '9', 0xC0, '3'}, {0x2F0, '-', 0x00, '0'},
      {0x220, '\t', 0x00, '0'}, {0x220, 0xE1, 0xC0, '3'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "character " << int{c.character});
    base_port = c.base_port;
    level_character = c.character;
    RunResult result = run_on_recording_host(RunSetup{}, set_level);
    std::vector<PortWrite> expected = {{static_cast<uint16_t>(c.base_port + 4), 0x3B},
                                       {static_cast<uint16_t>(c.base_port + 5), c.level_byte}};
    EXPECT_EQ(result.port_writes, expected);
    EXPECT_EQ(result.output, std::string("PC speaker volume set to ") + c.digit + " \r\n");
  }
}

}  // namespace
