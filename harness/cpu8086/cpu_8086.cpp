// The start-up's instructions, decoded and run one at a time, with each processor's FLAGS.
#include "harness/cpu8086/cpu_8086.h"

#include <cstdio>

namespace {

// The operation numbers of the arithmetic opcodes 00h-3Dh and of the 80h-83h group.
constexpr unsigned kOr = 1;
constexpr unsigned kAnd = 4;
constexpr unsigned kSub = 5;
constexpr unsigned kCmp = 7;
constexpr unsigned kShlExtension = 4;  // D2h/D3h /4

constexpr uint8_t kModRegister = 3;  // ModR/M mode: both operands are registers
constexpr unsigned kSegmentRegisters = 4;  // ES, CS, SS, DS in a MOV from a segment register

// FLAGS bit 1 reads as 1 and bits 3 and 5 as 0 on every one of the three.
constexpr uint16_t kAlwaysSet = 0x0002;
constexpr uint16_t kAlwaysClear = 0x0028;
// Bits 12-15: always 1 on an 8086 or 80186, always 0 in real mode on a 286. A 386 holds
// bits 12-14 (IOPL and NT) as written and reads bit 15 as 0.
constexpr uint16_t kTopFour = 0xF000;
constexpr uint16_t k386Reserved = 0x8000;

// From the 80186 on a shift count is taken modulo 32; the 8086 shifts as often as CL says.
constexpr uint8_t kShiftCountMask = 0x1F;

constexpr uint16_t kAuxiliaryCarryBit = 0x10;

constexpr uint8_t kSingleStep = 1;  // the interrupt the trap flag raises

}  // namespace

Cpu8086::Cpu8086(Processor processor, uint16_t segment, uint16_t flags, uint8_t fill)
    : processor_(processor), segment_(segment) {
  flags_ = held_flags(flags);
  memory_.fill(fill);
}

uint8_t Cpu8086::byte(unsigned r) const {
  return r < 4 ? static_cast<uint8_t>(words_[r]) : static_cast<uint8_t>(words_[r - 4] >> 8);
}

void Cpu8086::set_byte(unsigned r, uint8_t value) {
  if (r < 4) {
    words_[r] = static_cast<uint16_t>((words_[r] & 0xFF00) | value);
  } else {
    words_[r - 4] = static_cast<uint16_t>((words_[r - 4] & 0x00FF) | (value << 8));
  }
}

void Cpu8086::load(uint16_t offset, const std::vector<uint8_t>& bytes) {
  for (uint8_t value : bytes) memory_[offset++] = value;
}

uint8_t Cpu8086::fetch() { return memory_[ip_++]; }

uint16_t Cpu8086::fetch_word() {
  uint8_t low = fetch();
  return static_cast<uint16_t>(low | (fetch() << 8));
}

// Reads a ModR/M byte into its r/m and reg operands; false when r/m names memory.
bool Cpu8086::register_operands(Operand& rm, Operand& reg, bool is_word) {
  uint8_t modrm = fetch();
  rm = {is_word, modrm & 7u};
  reg = {is_word, (modrm >> 3) & 7u};
  return (modrm >> 6) == kModRegister;
}

uint16_t Cpu8086::read(const Operand& operand) const {
  return operand.is_word ? words_[operand.reg] : byte(operand.reg);
}

void Cpu8086::write(const Operand& operand, uint16_t value) {
  if (operand.is_word) {
    words_[operand.reg] = value;
  } else {
    set_byte(operand.reg, static_cast<uint8_t>(value));
  }
}

void Cpu8086::write_memory(uint16_t offset, uint8_t value) {
  memory_[offset] = value;
  writes_.push_back(offset);
}

// Words lie low byte first; one at FFFFh ends at offset 0 of the same segment.
uint16_t Cpu8086::memory_word(uint16_t offset) const {
  return static_cast<uint16_t>(memory_[offset] | (memory_[static_cast<uint16_t>(offset + 1)] << 8));
}

void Cpu8086::write_memory_word(uint16_t offset, uint16_t value) {
  write_memory(offset, static_cast<uint8_t>(value));
  write_memory(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void Cpu8086::push(uint16_t value) {
  words_[kSp] = static_cast<uint16_t>(words_[kSp] - 2);
  write_memory_word(words_[kSp], value);
}

uint16_t Cpu8086::pop() {
  uint16_t value = memory_word(words_[kSp]);
  words_[kSp] = static_cast<uint16_t>(words_[kSp] + 2);
  return value;
}

uint16_t Cpu8086::held_flags(uint16_t value) const {
  value = static_cast<uint16_t>((value | kAlwaysSet) & ~kAlwaysClear);
  switch (processor_) {
    case Processor::k8086:
      return static_cast<uint16_t>(value | kTopFour);
    case Processor::k286:
      return static_cast<uint16_t>(value & ~kTopFour);
    case Processor::k386:
      break;
  }
  return static_cast<uint16_t>(value & ~k386Reserved);
}

void Cpu8086::set_result_flags(uint32_t result, bool is_word) {
  uint32_t mask = is_word ? 0xFFFF : 0xFF;
  uint32_t sign = is_word ? 0x8000 : 0x80;
  int ones = __builtin_popcount(result & 0xFF);
  flags_ = static_cast<uint16_t>(flags_ & ~(kZero | kSign | kParity));
  if ((result & mask) == 0) flags_ |= kZero;
  if ((result & sign) != 0) flags_ |= kSign;
  if (ones % 2 == 0) flags_ |= kParity;
}

// OR, AND, SUB or CMP of `target` with `source`; false for any other operation.
bool Cpu8086::alu(unsigned operation, const Operand& target, uint16_t source) {
  if (operation != kOr && operation != kAnd && operation != kSub && operation != kCmp) return false;
  uint32_t mask = target.is_word ? 0xFFFF : 0xFF;
  uint32_t sign = target.is_word ? 0x8000 : 0x80;
  uint32_t a = read(target);
  uint32_t b = source & mask;
  uint32_t result = operation == kOr ? a | b : operation == kAnd ? a & b : (a - b) & mask;
  flags_ = static_cast<uint16_t>(flags_ & ~(kCarry | kOverflow | kAuxiliary));
  if (operation == kSub || operation == kCmp) {
    if (a < b) flags_ |= kCarry;
    if (((a ^ b) & (a ^ result) & sign) != 0) flags_ |= kOverflow;
    if (((a ^ b ^ result) & kAuxiliaryCarryBit) != 0) flags_ |= kAuxiliary;
  }
  set_result_flags(result, target.is_word);
  if (operation != kCmp) write(target, static_cast<uint16_t>(result));
  return true;
}

void Cpu8086::shift_left(const Operand& target, uint8_t count) {
  if (processor_ != Processor::k8086) count &= kShiftCountMask;
  if (count == 0) return;  // no flag changes either
  uint32_t mask = target.is_word ? 0xFFFF : 0xFF;
  uint32_t sign = target.is_word ? 0x8000 : 0x80;
  uint32_t value = read(target);
  bool carry = false;
  for (int i = 0; i < count; ++i) {
    carry = (value & sign) != 0;
    value = (value << 1) & mask;
  }
  flags_ = static_cast<uint16_t>(flags_ & ~(kCarry | kOverflow));
  if (carry) flags_ |= kCarry;
  if (((value & sign) != 0) != carry) flags_ |= kOverflow;
  set_result_flags(value, target.is_word);
  write(target, static_cast<uint16_t>(value));
}

// The condition of Jcc opcode 70h + `code`: pairs of a test and its opposite.
bool Cpu8086::condition(uint8_t code) const {
  bool carry = (flags_ & kCarry) != 0;
  bool zero = (flags_ & kZero) != 0;
  bool sign = (flags_ & kSign) != 0;
  bool overflow = (flags_ & kOverflow) != 0;
  bool tests[] = {overflow, carry,        zero, carry || zero, sign, (flags_ & kParity) != 0,
                  sign != overflow, zero || sign != overflow};
  bool test = tests[code >> 1];
  return (code & 1) != 0 ? !test : test;
}

Cpu8086::Step Cpu8086::unknown(const std::string& what) {
  char place[64];
  std::snprintf(place, sizeof place, " at %04Xh", ip_);
  stop_reason_ = what + place;
  return Step::kUnknown;
}

Cpu8086::Step Cpu8086::step() {
  bool trapping = (flags_ & kTrap) != 0;
  Step ran = execute();
  return ran == Step::kRan && trapping ? interrupt(kSingleStep) : ran;
}

Cpu8086::Step Cpu8086::interrupt(uint8_t number) {
  interrupt_number_ = number;
  push(flags_);
  push(segment_);
  push(ip_);
  flags_ = static_cast<uint16_t>(flags_ & ~(kTrap | kInterruptEnable));
  return Step::kInterrupt;
}

Cpu8086::Step Cpu8086::execute() {
  uint16_t start = ip_;
  uint8_t opcode = fetch();
  char name[32];
  std::snprintf(name, sizeof name, "opcode %02Xh", opcode);
  auto stop = [&](const char* what) {
    ip_ = start;
    return unknown(std::string(name) + what);
  };
  bool is_word = (opcode & 1) != 0;
  Operand rm{}, reg{};

  if (opcode < 0x40 && (opcode & 7) < 6) {  // arithmetic: r/m,reg / reg,r/m / AL-AX,imm
    unsigned operation = opcode >> 3u;
    bool ok = true;
    switch (opcode & 7) {
      case 0:
      case 1:
        if (!register_operands(rm, reg, is_word)) return stop(" with a memory operand");
        ok = alu(operation, rm, read(reg));
        break;
      case 2:
      case 3:
        if (!register_operands(rm, reg, is_word)) return stop(" with a memory operand");
        ok = alu(operation, reg, read(rm));
        break;
      default:
        ok = alu(operation, Operand{is_word, kAx}, is_word ? fetch_word() : fetch());
    }
    return ok ? Step::kRan : stop("");
  }
  if (opcode >= 0x50 && opcode <= 0x57) {
    unsigned r = opcode & 7u;
    // The 8086 pushes SP as it is after the decrement; later processors push it as before.
    push(r == kSp && processor_ == Processor::k8086 ? static_cast<uint16_t>(words_[kSp] - 2)
                                                    : words_[r]);
    return Step::kRan;
  }
  if (opcode >= 0x58 && opcode <= 0x5F) {
    words_[opcode & 7] = pop();
    return Step::kRan;
  }
  if (opcode >= 0x70 && opcode <= 0x7F) {
    auto displacement = static_cast<int8_t>(fetch());
    if (condition(opcode & 0x0F)) ip_ = static_cast<uint16_t>(ip_ + displacement);
    return Step::kRan;
  }
  if (opcode >= 0xB0 && opcode <= 0xBF) {
    if (opcode < 0xB8) {
      set_byte(opcode & 7, fetch());
    } else {
      words_[opcode & 7] = fetch_word();
    }
    return Step::kRan;
  }
  switch (opcode) {
    case 0x80:
    case 0x81:
    case 0x83: {  // arithmetic with an immediate; 83h sign-extends a byte
      is_word = opcode != 0x80;
      if (!register_operands(rm, reg, is_word)) return stop(" with a memory operand");
      uint16_t immediate = opcode == 0x81   ? fetch_word()
                           : opcode == 0x83 ? static_cast<uint16_t>(static_cast<int8_t>(fetch()))
                                            : fetch();
      return alu(reg.reg, rm, immediate) ? Step::kRan : stop(" with this operation");
    }
    case 0x88:
    case 0x89:
    case 0x8A:
    case 0x8B:
      if (!register_operands(rm, reg, is_word)) return stop(" with a memory operand");
      if ((opcode & 2) != 0) {
        write(reg, read(rm));
      } else {
        write(rm, read(reg));
      }
      return Step::kRan;
    case 0x8C:  // every segment register holds the one segment
      if (!register_operands(rm, reg, true)) return stop(" with a memory operand");
      if (reg.reg >= kSegmentRegisters) return stop(" with no such segment register");
      write(rm, segment_);
      return Step::kRan;
    case 0x9C:
      push(flags_);
      return Step::kRan;
    case 0x9D:
      flags_ = held_flags(pop());
      return Step::kRan;
    case 0xA0:
    case 0xA1: {
      uint16_t offset = fetch_word();
      write(Operand{is_word, kAx}, is_word ? memory_word(offset) : memory_[offset]);
      return Step::kRan;
    }
    case 0xA2:
    case 0xA3: {
      uint16_t offset = fetch_word();
      if (is_word) {
        write_memory_word(offset, words_[kAx]);
      } else {
        write_memory(offset, static_cast<uint8_t>(words_[kAx]));
      }
      return Step::kRan;
    }
    case 0xCD:
      return interrupt(fetch());
    case 0xD2:
    case 0xD3:
      if (!register_operands(rm, reg, is_word)) return stop(" with a memory operand");
      if (reg.reg != kShlExtension) return stop(" other than SHL");
      shift_left(rm, byte(kCx));
      return Step::kRan;
    default:
      return stop("");
  }
}

void Cpu8086::return_from_interrupt() {
  ip_ = pop();
  pop();  // CS: the one segment
  flags_ = held_flags(pop());
}
