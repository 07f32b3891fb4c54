// The 8086 interpreter's own promises, on which the start-up's test rests: each processor's
// FLAGS bits 12-15, and a stop, with nothing run, on an instruction it does not know.
#include "harness/cpu8086/cpu_8086.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint16_t kSegment = 0x0800;
constexpr uint16_t kEntry = 0x0100;
constexpr uint16_t kTopFour = 0xF000;
constexpr uint8_t kFill = 0xF4;

Cpu8086 loaded(Processor processor, const std::vector<uint8_t>& code) {
  Cpu8086 cpu(processor, kSegment, 0, kFill);
  cpu.load(kEntry, code);
  cpu.set_ip(kEntry);
  cpu.set_word(Cpu8086::kSp, 0xFFFE);
  return cpu;
}

struct FlagsCase {
  Processor processor;
  uint16_t written;  // through POPF
  uint16_t read;     // bits 12-15 as PUSHF gives them back
};

TEST(Cpu8086, FlagsTopFourBitsReadBackAsEachProcessorHoldsThem) {
  const FlagsCase cases[] = {
      {Processor::k8086, 0x0000, 0xF000}, {Processor::k8086, 0xF000, 0xF000},
      {Processor::k286, 0x0000, 0x0000},  {Processor::k286, 0xF000, 0x0000},
      {Processor::k386, 0x0000, 0x0000},  {Processor::k386, 0x7000, 0x7000},
      {Processor::k386, 0xF000, 0x7000},
  };
  for (const FlagsCase& c : cases) {
    auto low = static_cast<uint8_t>(c.written);
    auto high = static_cast<uint8_t>(c.written >> 8);
    // mov ax, written; push ax; popf; pushf; pop ax
    Cpu8086 cpu = loaded(c.processor, {0xB8, low, high, 0x50, 0x9D, 0x9C, 0x58});
    for (int i = 0; i < 5; ++i) ASSERT_EQ(cpu.step(), Cpu8086::Step::kRan) << cpu.stop_reason();
    EXPECT_EQ(cpu.word(Cpu8086::kAx) & kTopFour, c.read)
        << "processor " << static_cast<int>(c.processor) << ", written " << std::hex << c.written;
  }
}

// The trap flag, set through POPF, raises INT 1 after the instruction that follows the
// POPF: the start-up's processor check must never set it, or a debugger (DOS's own INT 1
// does nothing) stops inside it.
TEST(Cpu8086, TrapFlagSetThroughPopfTrapsAfterTheNextInstruction) {
  // mov ax, 0100h; push ax; popf; mov cx, ax
  Cpu8086 cpu = loaded(Processor::k386, {0xB8, 0x00, 0x01, 0x50, 0x9D, 0x89, 0xC1});
  for (int i = 0; i < 3; ++i) ASSERT_EQ(cpu.step(), Cpu8086::Step::kRan) << cpu.stop_reason();
  ASSERT_EQ(cpu.step(), Cpu8086::Step::kInterrupt);
  EXPECT_EQ(cpu.interrupt_number(), 1);
  EXPECT_EQ(cpu.word(Cpu8086::kCx), 0x0100);  // the instruction ran first
  EXPECT_EQ(cpu.flags() & Cpu8086::kTrap, 0);
  cpu.return_from_interrupt();
  EXPECT_EQ(cpu.ip(), kEntry + 7);
  EXPECT_NE(cpu.flags() & Cpu8086::kTrap, 0);
}

struct UnknownCase {
  const char* what;
  std::vector<uint8_t> code;
  const char* reason;
};

TEST(Cpu8086, StopsWithoutRunningAnInstructionItDoesNotKnow) {
  const UnknownCase cases[] = {
      {"operand size prefix", {0x66, 0xB8, 0, 0, 0, 0}, "opcode 66h at 0100h"},
      {"near conditional jump", {0x0F, 0x84, 0, 0}, "opcode 0Fh at 0100h"},
      {"memory operand", {0x8B, 0x16, 0x02, 0x00}, "opcode 8Bh with a memory operand at 0100h"},
      {"ADD", {0x01, 0xC0}, "opcode 01h at 0100h"},
      {"80186 shift by an immediate", {0xC1, 0xE0, 0x04}, "opcode C1h at 0100h"},
      {"SHR by CL", {0xD3, 0xE8}, "opcode D3h other than SHL at 0100h"},
      {"port input", {0xE4, 0x61}, "opcode E4h at 0100h"},
  };
  for (const UnknownCase& c : cases) {
    Cpu8086 cpu = loaded(Processor::k386, c.code);
    EXPECT_EQ(cpu.step(), Cpu8086::Step::kUnknown) << c.what;
    EXPECT_EQ(cpu.stop_reason(), c.reason) << c.what;
    EXPECT_EQ(cpu.ip(), kEntry) << c.what;
    EXPECT_TRUE(cpu.writes().empty()) << c.what;
  }
}

}  // namespace
