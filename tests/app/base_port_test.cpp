// Base port choice from BLASTER values.
#include <gtest/gtest.h>

#include "app/base_port.h"
#include "app/blaster_value.h"
#include "harness/recording/recording_host.h"

namespace {

const char kNoVariable[] = "No BLASTER variable, assuming A220";
const char kTooShort[] = "BLASTER variable is too short to be useful... assuming A220";
const char kNoAddress[] = "BLASTER variable missing A2xx, assuming A220";

struct Row {
  std::string value;
  uint16_t base_port;
  const char* notice;  // nullptr: no notice
};

TEST(BasePortFromValue, ValuesOfBlaster) {
  const Row rows[] = {
      {"", 0x220, kNoVariable},
      {"A220 I5 D1 T3", 0x220, nullptr},
      {"A240 I7 D1 H5 P330 T6", 0x240, nullptr},
      {"A220 I5", 0x220, kTooShort},
      {"A240 I5 D", 0x220, kTooShort},  // nine bytes: never searched
      {"A240 I5 D1", 0x240, nullptr},   // exactly ten bytes
      {"I5 D1 T4 A300", 0x220, kNoAddress},
      {"a220 i5 d1 t4", 0x220, kNoAddress},  // the search is case-exact
      {"          ", 0x220, kNoAddress},
      {"AA220 I5 D1", 0x220, nullptr},  // the first A is passed over
      {"A2200 I5 D1", 0x220, nullptr},  // only three bytes are read
      {"A2f0 I5 D1 T4", 0x2F0, nullptr},
      {"A2FF I5 D1 T4", 0x2FF, nullptr},
      // Between them the address rows hold every hexadecimal digit in both cases.
      {"A213 I5 D1 T4", 0x213, nullptr},
      {"A256 I5 D1 T4", 0x256, nullptr},
      {"A278 I5 D1 T4", 0x278, nullptr},
      {"A209 I5 D1 T4", 0x209, nullptr},
      {"A2AB I5 D1 T4", 0x2AB, nullptr},
      {"A2CD I5 D1 T4", 0x2CD, nullptr},
      {"A2EF I5 D1 T4", 0x2EF, nullptr},
      {"A2ab I5 D1 T4", 0x2AB, nullptr},
      {"A2cd I5 D1 T4", 0x2CD, nullptr},
      {"A2ef I5 D1 T4", 0x2EF, nullptr},
      {"I5 T4 A200 D1", 0x200, nullptr},
      {"I5 D1 T4 X A", 0x220, kNoAddress},  // an A as the last byte never matches
      {"I5A2 A220 D1", 0x220, kNoAddress},  // only the first A2 counts
      {"A2\xA0\x30 I5 D1 T4", 0x220, kNoAddress},  // a byte above 0x7F ends the number
      // Fewer than three digits after the first A2 is no sound card's address: the pair
      // would land on the DMA or interrupt controllers.
      {"T6 D1 I5 A22", 0x220, kNoAddress},
      {"I5 D1 T4 A2", 0x220, kNoAddress},
      {"A2 20 I5 D1 T4", 0x220, kNoAddress},
      {"XA2F A260 I5", 0x220, kNoAddress},
      {"A2G0 I5 D1 T4", 0x220, kNoAddress},
      {"A2%0 I5 D1 T4", 0x220, kNoAddress},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("BLASTER=" + row.value);
    BasePortChoice choice = base_port_from_value(text(row.value));
    EXPECT_EQ(choice.base_port, row.base_port);
    // EXPECT rather than ASSERT, so that one wrong row does not hide the ones after it.
    EXPECT_EQ(choice.has_notice, row.notice != nullptr);
    std::string notice;
    if (choice.has_notice) {
      notice.assign(reinterpret_cast<const char*>(choice.notice.bytes), choice.notice.length);
    }
    EXPECT_EQ(notice, row.notice != nullptr ? row.notice : "");
  }
}

// A value ends at its length, whatever the bytes after it in memory are: here they would
// complete a short address.
TEST(BasePortFromValue, ReadsNoByteAfterTheValue) {
  const std::string memory = "T6 D1 I5 A220 I5";
  for (size_t length : {11u, 12u}) {  // the value ends after the 2, or after the first digit
    SCOPED_TRACE(memory.substr(0, length));
    BasePortChoice choice = base_port_from_value(Text{reinterpret_cast<const uint8_t*>(memory.data()),
                                                      static_cast<uint16_t>(length)});
    EXPECT_TRUE(choice.has_notice);
    EXPECT_EQ(choice.base_port, 0x220);
  }
}

uint16_t chosen;
uint16_t given;
void select_given() { chosen = select_base_port(given); }

TEST(SelectBasePort, NoticeKeepsTheBasePortItWasGiven) {
  for (const char* value : {"", "A220"}) {
    SCOPED_TRACE(value);
    given = 0x260;
    run_on_recording_host(RunSetup{{std::string("BLASTER=") + value}, ""}, select_given);
    EXPECT_EQ(chosen, 0x260);
  }
}

TEST(SelectBasePort, ReadsBlasterAndWritesAtMostOneNotice) {
  struct Case {
    std::vector<std::string> entries;
    uint16_t base_port;
    std::string output;
  };
  const Case cases[] = {
      {{}, 0x220, "No BLASTER variable, assuming A220\r\n"},
      {{"BLASTER="}, 0x220, "No BLASTER variable, assuming A220\r\n"},
      {{"PATH=C:\\", "BLASTER=A260 I5 D1 T4"}, 0x260, ""},
      {{"BLASTER=A2"}, 0x220, "BLASTER variable is too short to be useful... assuming A220\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries.empty() ? "(no entries)" : c.entries.back());
    chosen = 0;
    given = 0x220;
    RunResult result = run_on_recording_host(RunSetup{c.entries, ""}, select_given);
    EXPECT_EQ(chosen, c.base_port);
    EXPECT_EQ(result.output, c.output);
  }
}

}  // namespace
