// The harness's strict DOS: what it does with each INT 21h call of the program it runs.
// Called from strict_dos.S on a stack of this program's own.
// dos harness: freestanding C++, called on its own stack.
#include "harness/dos/strict_dos.h"

#include "harness/dos/dos_calls.h"
#include "harness/dos/data_areas.h"

StrictDosSettings strict_settings;
StrictDosRecord strict_record;

namespace {

/// The caller's registers as strict_dos.S pushes them (PUSHAD, then DS, then ES).
struct DosCall {
  uint16_t es, ds;
  uint32_t edi, esi, ebp, esp, ebx, edx, ecx, eax;
};

}  // namespace

// Shared with strict_dos.S (and, for the break flag, key_timer.S).
extern "C" {
[[gnu::used]] volatile uint8_t strict_break_pending;
[[gnu::used]] uint8_t strict_busy;
[[gnu::used]] uint16_t strict_segment;
[[gnu::used]] FarPointer strict_previous_dos;
[[gnu::used]] uint16_t strict_caller_ss;
[[gnu::used]] uint32_t strict_caller_esp;
[[gnu::used]] uint32_t strict_handler_esp;
[[gnu::used]] uint8_t strict_handler_carry;
[[gnu::used]] uint8_t strict_return_carry;
[[gnu::used]] uint16_t strict_break_flags;  // the flags word INT 23h pushes
[[gnu::used]] uint16_t strict_caller_break_ss;
[[gnu::used]] uint32_t strict_caller_break_esp;
[[gnu::used]] uint8_t strict_caller_kind;
[[gnu::used]] uint8_t strict_in_critical;         // INT 24h is running
[[gnu::used]] uint16_t strict_calls_in_critical;  // calls from it that DOS does not serve
[[gnu::used]] uint16_t strict_calls_unknown;      // calls that DOS 2.10 does not know
extern uint8_t strict_stack_top[];
void strict_dos_int21();
void strict_caller_break();
void strict_after_break_call();
}

namespace {

// Keep in step with strict_dos.S.
constexpr uint8_t kPass = 0;     // on to DOS as it is
constexpr uint8_t kReturn = 1;   // back to the caller with the registers set here
constexpr uint8_t kBreak = 2;    // INT 23h, then strict_dos_after_break()
constexpr uint8_t kCritical = 3; // INT 24h, then strict_dos_after_critical()
constexpr uint8_t kEnd = 4;      // DOS ends the program

constexpr uint8_t kDosVector = 0x21;
constexpr uint8_t kBreakVector = 0x23;
constexpr uint8_t kWriteFunction = 0x40;
constexpr uint8_t kExitFunction = 0x4C;
constexpr uint8_t kDeviceFunction = 0x44;  // IOCTL: AL 0 gets, 1 sets device information
constexpr uint8_t kGetDeviceInformation = 0x00, kSetDeviceInformation = 0x01;
constexpr uint16_t kStandardOutput = 1;

// Device information: bit 7 a character device, bit 5 raw (binary) mode.
constexpr uint16_t kIsDevice = 0x0080;
constexpr uint16_t kRawMode = 0x0020;

constexpr uint8_t kCtrlC = 0x03;
constexpr uint16_t kCtrlCKey = 0x2E03;  // scan code << 8 | character, as the BIOS stores it

// INT 24h: AH bit 7 a character device, bit 0 a write; DI's low byte the error.
constexpr uint8_t kCharacterDevice = 0x80;
constexpr uint8_t kOnWrite = 0x01;
constexpr uint16_t kWriteFault = 0x0A;
constexpr uint8_t kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3;
// AL names the drive of a disk error only; for a character device it holds whatever DOS
// left there. Not an answer, so a handler that never sets AL is seen.
constexpr uint8_t kNoDrive = 0xA5;
constexpr uint8_t kFailAllowed = 0x08, kRetryAllowed = 0x10, kIgnoreAllowed = 0x20;
constexpr uint16_t kFailedOnCriticalError = 0x53;  // the extended error of a failed call
constexpr uint16_t kAccessDenied = 0x05;
// A handler that always retries would loop for ever on an error that stays.
constexpr uint8_t kMostRetries = 16;

constexpr uint8_t kEndedAsOnBreak = 1;
constexpr uint8_t kEndedAsOnAbort = 2;

/// The header of the device the write faults on, as BP:SI points at it.
struct DeviceHeader {
  uint16_t next_offset, next_segment, attribute, strategy, interrupt;
  char name[8];
};
const DeviceHeader kPrinter = {0xFFFF, 0xFFFF, 0x8000, 0, 0, {'P', 'R', 'N', ' ', ' ', ' ', ' ', ' '}};

uint16_t breaks_to_go;
bool ending;             // DOS is ending the run, or has ended it
uint16_t output_writes;  // writes to handle 1 so far
uint16_t device_information;  // handle 1's, while it stands for a device
FarPointer previous_break;
DosCall caller;    // the write that met the critical error, as its caller made it
DosCall expected;  // the registers the critical-error handler was given
DosCall broken;    // the call a break interrupted, as INT 23h gets its registers
uint8_t retries;

uint8_t function_of(const DosCall& call) { return static_cast<uint8_t>(call.eax >> 8); }
uint16_t low(uint32_t value) { return static_cast<uint16_t>(value); }
uint32_t with_low(uint32_t value, uint16_t low_half) { return (value & 0xFFFF0000u) | low_half; }

void write_console(const char* text) {
  for (; *text != 0; ++text) {
    uint16_t ax = static_cast<uint8_t>(*text);
    asm volatile("int $0x29" : "+a"(ax) : : "cc");
  }
}

// A Ctrl-C key first in the BIOS keyboard buffer, which DOS takes out, or DOS's own
// flag from a Ctrl-Break.
bool break_waiting() {
  uint16_t head = peek_bios_word(bda::kKeyHead);
  bool ctrl_c_key = head != peek_bios_word(bda::kKeyTail) && static_cast<uint8_t>(peek_bios_word(head)) == kCtrlC;
  return strict_break_pending != 0 || ctrl_c_key;
}

void take_break() {
  if (strict_break_pending != 0) {
    strict_break_pending = 0;
    return;
  }
  uint16_t head = static_cast<uint16_t>(peek_bios_word(bda::kKeyHead) + 2);
  poke_bios_word(bda::kKeyHead, head == bda::kKeyRingEnd ? bda::kKeyRingStart : head);
}

bool is_output_call(const DosCall& call, uint8_t function) {
  return function_of(call) == function && low(call.ebx) == kStandardOutput;
}

// A write to handle 1 standing for a device in cooked mode, where DOS looks at each
// character for a break.
bool is_cooked_device_write(const DosCall& call) {
  return strict_settings.output_device && is_output_call(call, kWriteFunction) && (device_information & kRawMode) == 0;
}

// DOS looks for a break during every console call and every cooked-mode write to a
// character device, and during the others only while break checking is on. A raw-mode
// write does not look on its own account.
bool looks_for_break(const DosCall& call) {
  uint8_t function = function_of(call);
  bool character_io = function >= 0x01 && function <= 0x0C;
  return character_io || is_cooked_device_write(call) || dos_break_checking() != 0;
}

// Functions 4400h and 4401h on handle 1 standing for a device, answered from the word
// kept for it. Setting needs DH zero and a word that still says character device, and
// changes the low byte alone, or fails with access denied on a device that refuses it.
uint8_t answer_device_call(DosCall* call) {
  if (static_cast<uint8_t>(call->eax) == kSetDeviceInformation) {
    uint16_t dx = low(call->edx);
    if ((dx >> 8) != 0 || (dx & kIsDevice) == 0) ++strict_record.broken_conventions;
    if (strict_settings.raw_refused) {
      call->eax = with_low(call->eax, kAccessDenied);
      strict_return_carry = 1;
      return kReturn;
    }
    device_information = static_cast<uint16_t>((device_information & 0xFF00) | (dx & 0x00FF));
  } else {
    call->edx = with_low(call->edx, device_information);
    call->eax = with_low(call->eax, device_information);
  }
  strict_return_carry = 0;
  return kReturn;
}

// A write to handle 1 from settings.lost_from on: its bytes go nowhere.
uint8_t lose_write(DosCall* call) {
  strict_return_carry = strict_settings.write_error != 0;
  call->eax = with_low(call->eax, strict_settings.write_error);
  return kReturn;
}

uint8_t raise_critical_error(DosCall* call) {
  uint8_t allowed = strict_settings.before_dos31 ? 0 : strict_settings.critical_allowed;
  uint8_t ah = static_cast<uint8_t>(kCharacterDevice | allowed | kOnWrite);
  call->eax = with_low(call->eax, static_cast<uint16_t>(ah << 8 | kNoDrive));
  call->edi = with_low(call->edi, kWriteFault);
  call->ebp = with_low(call->ebp, strict_segment);
  call->esi = with_low(call->esi, near_offset(&kPrinter));
  expected = *call;
  ++strict_record.critical_errors;
  return kCritical;
}

// DOS 3.1 and later turn an answer the error does not allow into the next one that is
// allowed: ignore or retry into fail, fail into abort. DOS before 3.1 has no fail.
uint8_t answer_taken(uint8_t answer) {
  uint8_t allowed = strict_settings.critical_allowed;
  if (strict_settings.before_dos31) {
    if (answer != kFail) return answer;
    ++strict_record.broken_conventions;
    return kAbort;
  }
  if ((answer == kIgnore && (allowed & kIgnoreAllowed) == 0) || (answer == kRetry && (allowed & kRetryAllowed) == 0)) {
    answer = kFail;
  }
  if (answer == kFail && (allowed & kFailAllowed) == 0) answer = kAbort;
  return answer;
}

// DOS is done with the run: the end itself, as the strict DOS acts it out or DOS takes it.
uint8_t dos_ends_run() {
  ending = true;
  return kEnd;
}

}  // namespace

extern "C" [[gnu::used]] uint8_t strict_dos_decide(DosCall* call) {
  uint8_t function = function_of(*call);
  if (ending) ++strict_record.calls_after_end;
  if (breaks_to_go != 0 && function == strict_settings.break_function && --breaks_to_go == 0) {
    // Typed just as this call is made.
    if (strict_settings.break_as_key) {
      bios_store_key(kCtrlCKey);
    } else {
      strict_break_pending = 1;
    }
  }
  if (break_waiting() && looks_for_break(*call)) {
    if (is_cooked_device_write(*call) && dos_break_checking() == 0) ++strict_record.unchecked_breaks;
    take_break();
    write_console("^C\r\n");
    ++strict_record.breaks;
    broken = *call;
    return kBreak;
  }
  if (is_output_call(*call, kDeviceFunction)) {
    uint8_t subfunction = static_cast<uint8_t>(call->eax);
    if (subfunction == kSetDeviceInformation) ++strict_record.device_sets;
    bool answered_here = subfunction == kGetDeviceInformation || subfunction == kSetDeviceInformation;
    if (strict_settings.output_device && answered_here) return answer_device_call(call);
  }
  bool output_write = is_output_call(*call, kWriteFunction);
  if (output_write) {
    strict_record.checking_at_write = dos_break_checking();
    strict_record.device_at_write = output_device_information();
    ++output_writes;
    if (strict_settings.lost_from != 0 && output_writes >= strict_settings.lost_from) return lose_write(call);
  }
  if (strict_settings.critical && output_write) {
    caller = *call;
    retries = 0;
    return raise_critical_error(call);
  }
  if (function == kExitFunction) ending = true;
  return kPass;
}

// DOS 2 and later: a handler that returns with SP as DOS called it (IRET, or RETF 2,
// whose carry MS-DOS 2.1 and later ignore) has DOS restart the call with the registers
// it left; RETF leaves the flags word, and then the carry flag says end the program (set)
// or restart (clear).
extern "C" [[gnu::used]] uint8_t strict_dos_after_break(DosCall* call) {
  uint16_t sp = low(strict_handler_esp);
  uint16_t at_call = low(strict_caller_esp);
  bool restart = sp == at_call || (sp == at_call - 2 && strict_handler_carry == 0);
  if (restart) return strict_dos_decide(call);
  if (sp != at_call - 2) ++strict_record.broken_conventions;
  strict_record.ending = kEndedAsOnBreak;
  return dos_ends_run();
}

// The handler answers in AL and keeps SS, SP, DS, ES, BX, CX and DX.
extern "C" [[gnu::used]] uint8_t strict_dos_after_critical(DosCall* call) {
  bool kept = low(strict_handler_esp) == near_offset(strict_stack_top) && call->ds == expected.ds &&
              call->es == expected.es && low(call->ebx) == low(expected.ebx) &&
              low(call->ecx) == low(expected.ecx) && low(call->edx) == low(expected.edx);
  if (!kept) ++strict_record.broken_conventions;
  strict_record.broken_conventions = static_cast<uint16_t>(strict_record.broken_conventions + strict_calls_in_critical);
  strict_calls_in_critical = 0;
  uint8_t answer = static_cast<uint8_t>(call->eax);
  if (answer > kFail) {
    ++strict_record.broken_conventions;
    answer = kAbort;
  } else {
    ++strict_record.answers[answer];
  }
  answer = answer_taken(answer);
  *call = caller;
  if (answer == kRetry && ++retries <= kMostRetries) return raise_critical_error(call);
  if (answer == kIgnore) {
    call->eax = with_low(call->eax, low(call->ecx));  // as if every byte was written
    strict_return_carry = 0;
    return kReturn;
  }
  if (answer == kFail) {
    call->eax = with_low(call->eax, kFailedOnCriticalError);
    strict_return_carry = 1;
    return kReturn;
  }
  strict_record.ending = kEndedAsOnAbort;
  return dos_ends_run();
}

// The caller's break handler, entered through INT 23h: DOS gives it the registers of the
// call the break interrupted, on that call's stack, below the frame INT 23h pushed, and
// its own break checking already as the caller had it.
extern "C" [[gnu::used]] void strict_caller_break_seen(const DosCall* seen) {
  ++strict_record.caller_calls;
  strict_record.caller_saw = dos_break_checking();
  strict_record.device_at_caller = output_device_information();
  uint16_t sp = low(strict_caller_break_esp);
  bool stack = strict_caller_break_ss == strict_caller_ss && sp == low(strict_caller_esp) - 6;
  bool frame = peek_far_word(strict_caller_break_ss, sp) == near_offset(reinterpret_cast<const void*>(&strict_after_break_call)) &&
               peek_far_word(strict_caller_break_ss, static_cast<uint16_t>(sp + 2)) == strict_segment &&
               peek_far_word(strict_caller_break_ss, static_cast<uint16_t>(sp + 4)) == strict_break_flags;
  bool registers = low(seen->eax) == low(broken.eax) && low(seen->ebx) == low(broken.ebx) &&
                   low(seen->ecx) == low(broken.ecx) && low(seen->edx) == low(broken.edx) &&
                   low(seen->esi) == low(broken.esi) && low(seen->edi) == low(broken.edi) &&
                   low(seen->ebp) == low(broken.ebp) && seen->ds == broken.ds && seen->es == broken.es;
  if (!(stack && frame && registers)) strict_record.caller_given_right = false;
}

void install_strict_dos() {
  strict_record = StrictDosRecord{};
  strict_record.caller_saw = 0xFF;
  strict_record.caller_given_right = true;
  strict_record.checking_at_write = 0xFF;
  strict_caller_kind = strict_settings.caller_kind;
  strict_calls_in_critical = 0;
  strict_calls_unknown = 0;
  breaks_to_go = strict_settings.break_at;
  ending = false;
  output_writes = 0;
  device_information = strict_settings.device_information;
  strict_break_pending = 0;
  strict_busy = 0;
  strict_segment = code_segment();
  strict_previous_dos = dos_vector(kDosVector);
  previous_break = dos_vector(kBreakVector);
  dos_set_vector(kBreakVector, FarPointer{near_offset(reinterpret_cast<const void*>(&strict_caller_break)), strict_segment});
  dos_set_vector(kDosVector, FarPointer{near_offset(reinterpret_cast<const void*>(&strict_dos_int21)), strict_segment});
}

uint16_t output_device_information() {
  return strict_settings.output_device ? device_information : dos_device_information(kStandardOutput);
}

WaitingBreak take_waiting_break() {
  if (!break_waiting()) return kNoBreakWaiting;
  WaitingBreak waiting = strict_break_pending != 0 ? kBreakFlagWaiting : kCtrlCKeyWaiting;
  take_break();
  return waiting;
}

void remove_strict_dos() {
  strict_record.broken_conventions = static_cast<uint16_t>(strict_record.broken_conventions + strict_calls_unknown);
  dos_set_vector(kDosVector, strict_previous_dos);
  dos_set_vector(kBreakVector, previous_break);
  strict_break_pending = 0;
}
