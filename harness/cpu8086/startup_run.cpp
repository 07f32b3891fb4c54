// A DOS start of a .COM image in the interpreter, and the four DOS calls it may make.
#include "harness/cpu8086/startup_run.h"

#include <cstdio>

#include "harness/dos/data_areas.h"

namespace {

constexpr uint16_t kProgramSegment = 0x0800;  // where a DOS with a few drivers loads it
constexpr uint16_t kEntry = 0x0100;
constexpr uint16_t kDosFlags = 0x0202;        // interrupts enabled
constexpr uint8_t kUnloaded = 0xF4;  // HLT, which the interpreter does not run: a stray jump stops
constexpr int kStepLimit = 10000;

constexpr uint8_t kDosInterrupt = 0x21;
constexpr uint8_t kEndInterrupt = 0x20;
constexpr uint8_t kWriteString = 0x09;
constexpr uint8_t kVersion = 0x30;
constexpr uint8_t kExit = 0x4C;
constexpr uint8_t kFirstDos2Call = 0x2F;  // DOS 1 has none of the calls from here on
constexpr char kStringEnd = '$';

// AX, CX, DX, BX, SP (set from the setup), BP, SI, DI as MS-DOS leaves them at the start,
// and junk: the start-up must rely on none but SP.
constexpr uint16_t kMsDosRegisters[] = {0x0000, 0x00FF, kProgramSegment, 0x0000, 0, 0x091C, 0x0100, 0xFFFE};
constexpr uint16_t kJunkRegisters[] = {0xA5C3, 0x3C5A, 0x96E1, 0x1E69, 0, 0x7B2D, 0xD2B4, 0x4D87};

std::string hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02Xh", value);
  return text;
}

// INT 21h, with the call in AH. False when the run ends here (`run` says how).
bool dos_call(Cpu8086& cpu, DosVersion dos, StartupRun& run) {
  uint8_t call = cpu.byte(4);  // AH
  if (dos.major < 2 && call >= kFirstDos2Call && call != kVersion) {
    run.failure = "INT 21h function " + hex(call) + " on DOS 1, which lacks it";
    return false;
  }
  switch (call) {
    case kVersion:
      if (dos.major == 0) {  // DOS 1 itself, which answers a call it lacks with AL = 0
        cpu.set_byte(0, 0);
        return true;
      }
      cpu.set_word(Cpu8086::kAx, static_cast<uint16_t>(dos.major | (dos.minor << 8)));
      cpu.set_word(Cpu8086::kBx, 0);
      cpu.set_word(Cpu8086::kCx, 0);
      return true;
    case kWriteString: {
      std::string text;
      for (uint16_t at = cpu.word(Cpu8086::kDx); cpu.peek(at) != kStringEnd; ++at) {
        text.push_back(static_cast<char>(cpu.peek(at)));
        if (text.size() > 0xFFFF) {
          run.failure = "function 09h: no '$' in the segment";
          return false;
        }
      }
      run.output += text;
      return true;
    }
    case kExit:
      run.ending = Ending::kExited;
      run.exit_status = cpu.byte(0);
      return false;
  }
  run.failure = "INT 21h function " + hex(call) + " is not modelled";
  return false;
}

}  // namespace

StartupRun run_startup(const StartupSetup& setup) {
  StartupRun run;
  if (setup.image.size() > 0x10000u - kEntry ||
      setup.block_paragraphs > 0xFFFFu - kProgramSegment) {
    run.failure = "the image or the block does not fit";
    return run;
  }
  Cpu8086 cpu(setup.processor, kProgramSegment, kDosFlags, kUnloaded);
  uint16_t top = static_cast<uint16_t>(kProgramSegment + setup.block_paragraphs);
  // INT 20h, where a RET would end the program.
  cpu.load(psp::kInt20, {static_cast<uint8_t>(psp::kInt20Instruction), static_cast<uint8_t>(psp::kInt20Instruction >> 8)});
  cpu.load(psp::kMemoryTop, {static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8)});
  cpu.load(kEntry, setup.image);
  const uint16_t* registers = setup.registers == EntryRegisters::kJunk ? kJunkRegisters : kMsDosRegisters;
  for (unsigned r = 0; r < 8; ++r) {
    cpu.set_word(static_cast<Cpu8086::Register>(r), registers[r]);
  }
  cpu.set_word(Cpu8086::kSp, setup.sp);
  cpu.set_ip(kEntry);

  bool going = true;
  for (int steps = 0; going; ++steps) {
    if (cpu.ip() == setup.stop_at) {
      run.ending = Ending::kReachedStop;
      break;
    }
    if (steps == kStepLimit) {
      run.failure = "no end after " + std::to_string(kStepLimit) + " instructions";
      break;
    }
    switch (cpu.step()) {
      case Cpu8086::Step::kRan:
        break;
      case Cpu8086::Step::kUnknown:
        run.failure = cpu.stop_reason();
        going = false;
        break;
      case Cpu8086::Step::kInterrupt:
        if (cpu.interrupt_number() == kDosInterrupt) {
          going = dos_call(cpu, setup.dos, run);
        } else if (cpu.interrupt_number() == kEndInterrupt) {
          run.ending = Ending::kEnded;
          going = false;
        } else {
          run.failure = "INT " + hex(cpu.interrupt_number()) + " is not modelled";
          going = false;
        }
        if (going) cpu.return_from_interrupt();
        break;
    }
  }
  run.sp = cpu.word(Cpu8086::kSp);
  run.writes = cpu.writes();
  return run;
}
