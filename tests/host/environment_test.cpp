// Environment lookup over raw blocks: exact names, first entry wins, value as stored.
#include <gtest/gtest.h>

#include "host/environment.h"
#include "host/host.h"
#include "harness/recording/recording_host.h"

namespace {

// at(), so that a read past the block's end throws rather than finding the string's NUL.
uint8_t read_string_byte(const void* context, uint32_t offset) {
  return static_cast<uint8_t>(static_cast<const std::string*>(context)->at(offset));
}

// The value found for BLASTER in `block`, or "(absent)".
std::string lookup(const std::string& block, const std::string& name = "BLASTER") {
  ByteBlock raw{read_string_byte, &block, static_cast<uint32_t>(block.size())};
  ValueSpan span = find_environment_value(raw, text(name));
  if (!span.found) return "(absent)";
  return block.substr(span.offset, span.length);
}

TEST(FindEnvironmentValue, MatchesTheWholeNameExactly) {
  struct Row {
    std::vector<std::string> entries;
    std::string value;
  };
  const Row rows[] = {
      {{}, "(absent)"},
      {{"BLASTER="}, ""},
      {{"BLASTER=A220 I5"}, "A220 I5"},
      {{"blaster=A220 I5"}, "(absent)"},
      {{"BLASTER =A220 I5"}, "(absent)"},
      {{"XBLASTER=A220"}, "(absent)"},
      {{"BLASTERX=A220"}, "(absent)"},
      {{"BLASTE=A220"}, "(absent)"},
      {{"BLASTER"}, "(absent)"},
      {{"PATH=C:\\DOS", "BLASTER=A240 I7"}, "A240 I7"},
      {{"BLASTER=first", "BLASTER=second"}, "first"},
      {{"BLASTERX=A", "BLASTER=A260"}, "A260"},
      {{"BLASTER= A220"}, " A220"},
      {{"BLASTER=A220=1"}, "A220=1"},
      {{"BLASTER=\x01\xFF\t"}, "\x01\xFF\t"},
      // The name is matched from the start of an entry, never inside a value.
      {{"X=BLASTER=A220"}, "(absent)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entries.empty() ? "(empty block)" : row.entries.back());
    EXPECT_EQ(lookup(environment_block(row.entries)), row.value);
  }
}

TEST(FindEnvironmentValue, EmptyEntryEndsTheBlock) {
  std::string block = std::string("A=1\0\0BLASTER=A220\0\0", 20);
  EXPECT_EQ(lookup(block), "(absent)");
}

TEST(FindEnvironmentValue, BlockWithoutItsEndStopsAtTheLastByte) {
  EXPECT_EQ(lookup("BLASTER=A220"), "A220");
  EXPECT_EQ(lookup("BLAST"), "(absent)");
  EXPECT_EQ(lookup(""), "(absent)");
}

TEST(IsVariableName, RefusesEmptyBlankAndEquals) {
  EXPECT_TRUE(is_variable_name(text("BLASTER")));
  EXPECT_TRUE(is_variable_name(text("x")));
  EXPECT_FALSE(is_variable_name(text("")));
  EXPECT_FALSE(is_variable_name(text("BLA STER")));
  EXPECT_FALSE(is_variable_name(text("BLASTER=")));
  EXPECT_FALSE(is_variable_name(text(" BLASTER")));  // the first byte is looked at too
  EXPECT_FALSE(is_variable_name(text("=BLASTER")));
}

// A name is its length's bytes: one cut from a longer text, here the entry itself, is
// neither refused for the '=' after it nor matched against it.
TEST(FindEnvironmentValue, NameEndsAtItsLength) {
  const std::string entry = "BLASTER=A220";
  const Text name{reinterpret_cast<const uint8_t*>(entry.data()), 7};
  EXPECT_TRUE(is_variable_name(name));
  std::string block = environment_block({entry});
  ByteBlock raw{read_string_byte, &block, static_cast<uint32_t>(block.size())};
  ValueSpan span = find_environment_value(raw, name);
  EXPECT_TRUE(span.found);
  EXPECT_EQ(block.substr(span.offset, span.length), "A220");
}

Text name_argument;
void look_up_name() { read_environment_value(name_argument); }

TEST(ReadEnvironmentValue, BadNameEndsTheRunWithIllegalFunctionCall) {
  for (const std::string name : {"", "A B", "A=B"}) {
    SCOPED_TRACE(name);
    name_argument = text(name);
    RunResult result = run_on_recording_host(RunSetup{{"A=B=C"}, ""}, look_up_name);
    EXPECT_EQ(result.output, "\r\nIllegal function call in module PIPVOL   at address 1234:ABCD\r\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

// A text value counts its bytes in 16 bits: a value of 65536 bytes cannot be one, however
// much string space there is, and is the run-time error rather than an empty value.
TEST(ReadEnvironmentValue, ValueLongerThanATextCanCountIsOutOfStringSpace) {
  RunResult result = run_program(
      RunSetup{.entries = {"BLASTER=A220 " + std::string(65536 - 5, 'x')}, .tail = " 2", .string_space = 0x20000});
  EXPECT_EQ(result.output, "\r\nOut of string space in module PIPVOL   at address 1234:ABCD\r\n");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(result.port_writes.empty());
}

// The value taken first may fill the string space to its end, and not a byte beyond.
TEST(ReadEnvironmentValue, FillsTheStringSpaceToItsEndAndNoFurther) {
  RunResult result = run_program(RunSetup{.entries = {"BLASTER=A240 I7 D1"}, .tail = "", .string_space = 10});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output.substr(0, 6), "Usage ");
  EXPECT_FALSE(result.wrote_past_string_space);
}

}  // namespace
