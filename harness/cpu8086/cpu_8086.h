// A small interpreter of the real-mode instructions that PIPVOL.COM's start-up runs before
// it knows its processor, with the FLAGS behaviour that tells an 8086, a 286 and a 386 apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum class Processor { k8086, k286, k386 };

/// One 64 KiB segment that CS, DS, ES and SS all name, as they do when DOS starts a
/// .COM program. Only the instructions the start-up uses are known: register-to-register
/// and immediate MOV, MOV from a segment register, MOV between AL/AX and a direct address,
/// OR, AND, SUB and CMP, SHL by CL, PUSH and POP of a register, PUSHF, POPF, the
/// conditional short jumps and INT. Anything else, a memory operand in a ModR/M byte
/// included, stops the run with the reason.
class Cpu8086 {
 public:
  enum Register { kAx, kCx, kDx, kBx, kSp, kBp, kSi, kDi };
  enum class Step { kRan, kInterrupt, kUnknown };

  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kParity = 0x0004;
  static constexpr uint16_t kAuxiliary = 0x0010;
  static constexpr uint16_t kZero = 0x0040;
  static constexpr uint16_t kSign = 0x0080;
  static constexpr uint16_t kTrap = 0x0100;
  static constexpr uint16_t kInterruptEnable = 0x0200;
  static constexpr uint16_t kOverflow = 0x0800;

  /// A processor of kind `processor` whose segment registers all hold `segment`, with
  /// FLAGS as it holds `flags` (its fixed bits forced) and memory filled with `fill`.
  Cpu8086(Processor processor, uint16_t segment, uint16_t flags, uint8_t fill);

  /// Runs the instruction at IP. kInterrupt: an INT has pushed FLAGS, CS and IP and left
  /// its number in interrupt_number(); the handler ends with return_from_interrupt(). An
  /// instruction that starts with the trap flag set is followed by INT 1, as on each of the
  /// three (single-stepping: a POPF that sets the flag traps after the next instruction).
  /// kUnknown: nothing ran, and stop_reason() says what was met.
  Step step();
  /// The IRET of an interrupt handler: pops IP, CS and FLAGS.
  void return_from_interrupt();

  uint16_t word(Register r) const { return words_[r]; }
  void set_word(Register r, uint16_t value) { words_[r] = value; }
  /// AL, CL, DL, BL for 0-3; AH, CH, DH, BH for 4-7, as a ModR/M byte numbers them.
  uint8_t byte(unsigned r) const;
  void set_byte(unsigned r, uint8_t value);
  uint16_t ip() const { return ip_; }
  void set_ip(uint16_t value) { ip_ = value; }
  uint16_t flags() const { return flags_; }
  uint16_t segment() const { return segment_; }
  uint8_t interrupt_number() const { return interrupt_number_; }
  const std::string& stop_reason() const { return stop_reason_; }

  /// Memory as the program sees it; load() and peek() are not recorded as its writes.
  void load(uint16_t offset, const std::vector<uint8_t>& bytes);
  uint8_t peek(uint16_t offset) const { return memory_[offset]; }
  /// The offset of every byte the program wrote, in order, once per write.
  const std::vector<uint16_t>& writes() const { return writes_; }

 private:
  struct Operand {
    bool is_word;
    unsigned reg;  // a word or byte register number, or the operation of a group opcode
  };

  Step execute();
  Step interrupt(uint8_t number);
  uint8_t fetch();
  uint16_t fetch_word();
  bool register_operands(Operand& rm, Operand& reg, bool is_word);
  uint16_t read(const Operand& operand) const;
  void write(const Operand& operand, uint16_t value);
  void write_memory(uint16_t offset, uint8_t value);
  uint16_t memory_word(uint16_t offset) const;
  void write_memory_word(uint16_t offset, uint16_t value);
  void push(uint16_t value);
  uint16_t pop();
  /// FLAGS as this processor holds them after `value` is written to it.
  uint16_t held_flags(uint16_t value) const;
  bool alu(unsigned operation, const Operand& target, uint16_t source);
  void shift_left(const Operand& target, uint8_t count);
  void set_result_flags(uint32_t result, bool is_word);
  bool condition(uint8_t code) const;
  Step unknown(const std::string& what);

  Processor processor_;
  uint16_t segment_;
  std::array<uint16_t, 8> words_{};
  uint16_t ip_ = 0;
  uint16_t flags_ = 0;
  std::array<uint8_t, 0x10000> memory_;
  std::vector<uint16_t> writes_;
  uint8_t interrupt_number_ = 0;
  std::string stop_reason_;
};
