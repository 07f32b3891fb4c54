// RUNPV's directive reader: the case file's lines, each applied to the one Case it
// describes (the language is in runpv_case.h). Nothing here sets anything up.
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/runpv_case.h"

#include "harness/dos/data_areas.h"
#include "harness/dos/helper_text.h"

namespace {

// A printer's device information, as a DOS might give it for PRN: a character device (bit
// 7) not at the end of its input (bit 6), in cooked mode (bit 5 clear); in the high byte
// output until busy (bit 13) and bit 15, which DOSBox sets on its own devices.
constexpr uint16_t kPrinterInformation = 0xA0C0;

constexpr uint16_t kEnterKey = 0x1C0D;  // what KEYS types unless KEY says otherwise

// The case file, read a piece at a time: a case of long environment entries takes
// several kilobytes, and a file of them more than this program could hold at once.
char cases[16384];
uint16_t cases_read, line_start;

// The next line of the case file from `input`, without its line end; nullptr at the end.
// Ends the program, status 5, on a line longer than the buffer.
char* next_line(uint16_t input) {
  for (;;) {
    for (uint16_t i = line_start; i < cases_read; ++i) {
      if (cases[i] != '\n') continue;
      cases[i] = 0;
      if (i > line_start && cases[i - 1] == '\r') cases[i - 1] = 0;
      char* line = cases + line_start;
      line_start = static_cast<uint16_t>(i + 1);
      return line;
    }
    cases_read = static_cast<uint16_t>(cases_read - line_start);
    // The rest moves to the buffer's start: a forward copy, toward lower addresses.
    for (uint16_t i = 0; i < cases_read; ++i) cases[i] = cases[line_start + i];
    line_start = 0;
    if (cases_read == sizeof cases - 1) dos_exit(5);
    uint16_t more = dos_read(input, cases + cases_read, static_cast<uint16_t>(sizeof cases - 1 - cases_read));
    if (more == 0) {
      if (cases_read == 0) return nullptr;
      cases[cases_read] = '\n';  // a last line without its line end
      ++cases_read;
      continue;
    }
    cases_read = static_cast<uint16_t>(cases_read + more);
  }
}

const char* skip_blanks(const char* at) {
  while (*at == ' ') ++at;
  return at;
}

// Parses hex pairs into `to`; returns how many bytes.
uint16_t parse_hex_bytes(const char* at, uint8_t* to, uint16_t room) {
  uint16_t n = 0;
  while (n < room && hex_value(at[0]) >= 0 && hex_value(at[1]) >= 0) {
    to[n++] = static_cast<uint8_t>(hex_value(at[0]) * 16 + hex_value(at[1]));
    at += 2;
  }
  return n;
}

const char* next_number(const char* at, uint16_t* value) {
  at = skip_blanks(at);
  *value = parse_hex(at);
  while (hex_value(*at) >= 0) ++at;
  return at;
}

bool starts(const char* line, const char* word) {
  while (*word != 0) {
    if (*line++ != *word++) return false;
  }
  return *line == ' ' || *line == 0;
}

void copy_word(const char* from, char* to, uint16_t room) {
  uint16_t n = 0;
  while (from[n] != 0 && from[n] != ' ' && n + 1 < room) {
    to[n] = from[n];
    ++n;
  }
  to[n] = 0;
}

// INHERIT: this program's environment entries, after those the case has.
void inherit_environment(Case& c) {
  uint16_t segment = peek_far_word(code_segment(), psp::kEnvironment);
  for (uint16_t at = 0; peek_far(segment, at) != 0;) {
    uint8_t byte;
    do {
      byte = peek_far(segment, at++);
      if (c.environment_size + 2u < sizeof c.environment) c.environment[c.environment_size++] = byte;
    } while (byte != 0);
  }
}

// Applies one directive other than RUN to `c`; an unknown line changes nothing.
void apply(const char* line, Case& c) {
  const char* argument = skip_blanks(line);
  while (*argument != 0 && *argument != ' ') ++argument;
  argument = skip_blanks(argument);

  if (starts(line, "CASE")) {
    // The case is large (its environment block): cleared where it lies, not copied.
    __builtin_memset(&c, 0, sizeof c);
    c.key = kEnterKey;
    c.strict.caller_kind = kCallerRetfSet;
    copy_word(argument, c.name, sizeof c.name);
    c.tail[0] = 0;
    c.tail[1] = '\r';
  } else if (starts(line, "ENV")) {
    uint16_t n = parse_hex_bytes(argument, c.environment + c.environment_size,
                                 static_cast<uint16_t>(sizeof c.environment - 2 - c.environment_size));
    c.environment_size = static_cast<uint16_t>(c.environment_size + n);
    c.environment[c.environment_size++] = 0;
  } else if (starts(line, "TAIL")) {
    c.tail[0] = static_cast<uint8_t>(parse_hex_bytes(argument, c.tail + 1, 126));
    c.tail[c.tail[0] + 1] = '\r';
  } else if (starts(line, "OUT")) {
    copy_word(argument, c.output, sizeof c.output);
  } else if (starts(line, "MEM")) {
    next_number(argument, &c.memory);
  } else if (starts(line, "SCREEN")) {
    uint16_t row, column;
    next_number(next_number(argument, &row), &column);
    c.screen = true;
    c.row = static_cast<uint8_t>(row);
    c.column = static_cast<uint8_t>(column);
  } else if (starts(line, "GRAPHICS")) {
    uint16_t mode, row, column;
    next_number(next_number(next_number(argument, &mode), &row), &column);
    c.graphics_mode = static_cast<uint8_t>(mode);
    c.row = static_cast<uint8_t>(row);
    c.column = static_cast<uint8_t>(column);
  } else if (starts(line, "KEYS")) {
    next_number(next_number(argument, &c.key_ticks), &c.early_key_ticks);
  } else if (starts(line, "MIXER")) {
    uint16_t base, value;
    next_number(next_number(argument, &base), &value);
    c.mixer = true;
    c.mixer_base = base;
    c.sentinel = static_cast<uint8_t>(value);
  } else if (starts(line, "SANDWICH")) {
    next_number(argument, &c.sandwich);
  } else if (starts(line, "MODE")) {
    uint16_t mode;
    next_number(argument, &mode);
    c.text_mode = static_cast<uint8_t>(mode);
  } else if (starts(line, "LITROW")) {
    uint16_t row;
    next_number(argument, &row);
    c.count_row = true;
    c.lit_row = static_cast<uint8_t>(row);
  } else if (starts(line, "BREAK")) {
    uint16_t flag;
    next_number(argument, &flag);
    c.break_off = flag == 0;
  } else if (starts(line, "BREAKAT")) {
    uint16_t function;
    next_number(next_number(argument, &function), &c.strict.break_at);
    c.strict.break_function = static_cast<uint8_t>(function);
  } else if (starts(line, "BREAKKEY")) {
    c.strict.break_as_key = true;
  } else if (starts(line, "DEVICE")) {
    c.strict.output_device = true;
    c.strict.device_information = kPrinterInformation;
    if (*argument != 0) next_number(argument, &c.strict.device_information);
  } else if (starts(line, "NORAW")) {
    c.strict.raw_refused = true;
  } else if (starts(line, "STDIN")) {
    copy_word(argument, c.input, sizeof c.input);
  } else if (starts(line, "LOST")) {
    next_number(next_number(argument, &c.strict.lost_from), &c.strict.write_error);
  } else if (starts(line, "CRITICAL")) {
    uint16_t allowed;
    next_number(argument, &allowed);
    c.strict.critical = true;
    c.strict.critical_allowed = static_cast<uint8_t>(allowed);
  } else if (starts(line, "OLDDOS")) {
    c.strict.before_dos31 = true;
  } else if (starts(line, "CALLER")) {
    uint16_t kind;
    next_number(argument, &kind);
    c.strict.caller_kind = static_cast<uint8_t>(kind);
  } else if (starts(line, "KEY")) {
    next_number(argument, &c.key);
  } else if (starts(line, "INHERIT")) {
    inherit_environment(c);
  } else if (starts(line, "TEXTPAGE")) {
    uint16_t mode, page;
    next_number(next_number(argument, &mode), &page);
    c.screen = false;
    c.text_page = true;
    c.page_mode = static_cast<uint8_t>(mode);
    c.page = static_cast<uint8_t>(page);
  } else if (starts(line, "BLOCK")) {
    next_number(argument, &c.block);
  } else if (starts(line, "UPPER")) {
    next_number(argument, &c.upper_halves);
  } else if (starts(line, "DOWN")) {
    c.direction_down = true;
  } else if (starts(line, "EARLYWATCH")) {
    uint16_t row, column;
    next_number(next_number(argument, &row), &column);
    c.early_watch = true;
    c.watch_row = static_cast<uint8_t>(row);
    c.watch_column = static_cast<uint8_t>(column);
  }
}

}  // namespace

bool read_until_run(uint16_t input, Case& into) {
  for (char* line; (line = next_line(input)) != nullptr;) {
    if (starts(line, "RUN")) return true;
    apply(line, into);
  }
  return false;
}
