// RUNPV CASES RESULTS: PIPVOL.COM's runs inside DOSBox. Each case in CASES names an
// environment block, a command tail and the conditions of one run of PIPVOL.COM, which it
// starts with EXEC; RESULTS gets what the run left behind. Directives, one a line:
//   CASE name              starts a case
//   ENV hex                one environment entry, as hex bytes (repeatable)
//   TAIL hex               the raw command tail without its CR, as hex bytes
//   OUT file               standard output to this file (else the console)
//   MEM paragraphs         leave the program only this much memory (hex)
//   SCREEN row column      console run: known screen, cursor there (hex, from 0)
//   GRAPHICS mode row col  console run in a graphics mode (hex): counts the lit pixels
//                          of the 8x16 cell at the cursor after the run
//   MIXER base value       write register 0x3B at base first, read it back after (hex)
//   KEYS ticks [early]     a key typed before the run (or `early` timer ticks after it
//                          starts), and Enter typed `ticks` timer ticks after it starts
//                          (hex); reports the keys left unread
//   BREAK flag             break checking before the run: 0 off, 1 on (the default)
//   INHERIT                this program's own environment entries, as DOSBox's shell
//                          gave them (after any ENV before it)
//   SANDWICH paragraphs    run in a free block of this size (hex) right below a 64 KiB
//                          block filled with a pattern; reports the pattern bytes changed,
//                          leaving out the ones DOS itself writes when it starts the run
//   MODE mode              text mode (hex) set before the run, mode 3 again after
//   LITROW row             graphics run: counts the lit pixels of the whole text row
//                          (hex, from 0) after the run
//   BREAKAT function n     a break typed at the run's n-th INT 21h call with AH =
//                          function (hex); DOS acts on it where it looks for one
//   BREAKKEY               the break BREAKAT types is a Ctrl-C key in the BIOS keyboard
//                          buffer, which DOS takes out, rather than a Ctrl-Break
//   DEVICE [word]          handle 1 is taken for a character device (a printer), its
//                          device information this word (hex; a cooked printer's when
//                          left out), which functions 4400h and 4401h read and set: DOS
//                          looks for a break at each write to it in cooked mode, and
//                          reports each it meets there with break checking off
//                          (UNCHECKED line)
//   NORAW                  with DEVICE: function 4401h fails (access denied), the device
//                          stays in its mode
//   STDIN file             standard input from this file or device (else the console)
//   LOST write error       from this write to handle 1 on (hex, from 1) every write is
//                          lost: failed with this error (hex, carry set), or with error 0
//                          answered as on a full disk, carry clear and no byte written
//   CRITICAL allowed       every write to handle 1 meets a device write fault: INT 24h
//                          with these allowed answers (hex, AH bits 3-5), and its answer
//                          acted on as DOS 3.1 and later act on it
//   OLDDOS                 the strict DOS acts as a DOS before 3.1: a critical error
//                          names no allowed answers, and every answer is taken as given
//   CALLER kind            the caller's break handler, which the run inherits: 0 ends the
//                          program itself (function 4Ch) as a shell's does, 1 returns with
//                          IRET, 2 with RETF and carry clear, 3 (the default) with RETF
//                          and carry set; reports its calls (CALLER line)
//   KEY code               the key KEYS types (hex, scan code << 8 | character; 0 for
//                          Ctrl-Break, the BIOS way)
//   RUN                    runs the case
//   TEXTPAGE mode page     with SCREEN before it: the known screen in this text mode
//                          (hex) on this display page, made active, its cursor at SCREEN's
//                          place; reports page 0 and that page (PAGE, PROW, PATTR lines),
//                          as a SCREEN run reports page 0
//   BLOCK paragraphs       run in a free block of exactly this size (hex), the copy of the
//                          environment in a block of its own below it; reports the block
//                          the program's segment prefix says it got (BLOCK line)
//   UPPER word             the upper halves of the 32-bit general registers, ESP's too,
//                          hold this word (hex, not 0) at EXEC
//   DOWN                   the direction flag set at EXEC (string instructions run
//                          downwards), which DOS does not promise the program clear
//   EARLYWATCH row column  with KEYS: the early key's ticks count from the first timer tick
//                          that finds the text cell (row, column) of page 0 (hex, from 0)
//                          holding another character than at the run's start, so that the
//                          key is placed to the tick after the run has written there; the
//                          key is not typed at all when the cell never changes
// A case's name goes to RESULTS as START name before the case is set up, and its record
// follows once the run is over; a START with no record after it is the case that hung.
// A KEYS run's record gives the cursor the BIOS recorded for the active page as KEYS typed
// its key (KEYCURSOR line).
// Every record gives handle 1's device information before and after the run and at the
// caller's break handler, the function 4401h calls on handle 1 (DEVICE line), the break
// left waiting for the caller's next call that looks for one (WAITING line), the DOS calls
// made once DOS was ending the run (AFTEREND line), and whether INT 22h points at this
// program's EXEC return after the run and the EXEC call came back with its SP and DS
// (RETURN line).
// Every run goes through the strict DOS of strict_dos.h, which acts on breaks and
// critical errors where DOSBox's DOS does not.
// dos harness: 16-bit real mode, a 386 or later.
#include "app/mixer.h"
#include "harness/dos/helper_text.h"
#include "harness/dos/strict_dos.h"
#include "harness/dos/data_areas.h"

// Reached only from the EXEC call's and the timer hook's assembly.
[[gnu::used]] uint16_t exec_saved_sp;
[[gnu::used]] uint16_t exec_saved_ss;
[[gnu::used]] uint8_t exec_failed;
[[gnu::used]] uint16_t exec_return_sp;
[[gnu::used]] uint16_t exec_return_ds;
[[gnu::used]] uint16_t exec_upper_halves;
[[gnu::used]] uint8_t exec_direction_down;
extern "C" {
[[gnu::used]] volatile uint16_t key_countdown;
[[gnu::used]] uint16_t key_to_type;
[[gnu::used]] volatile uint16_t early_key_countdown;
[[gnu::used]] uint16_t early_key;
[[gnu::used]] volatile uint8_t early_key_watching;  // the count waits for the cell to change
[[gnu::used]] uint16_t early_watch_offset;           // the cell's character in text memory ...
[[gnu::used]] uint8_t early_watch_byte;              // ... and what it held at the start
[[gnu::used]] volatile uint16_t key_cursor_record;   // as the key was typed
[[gnu::used]] FarPointer previous_timer_tick;
void key_timer_handler();
}

namespace {

constexpr uint16_t kVideoText = 0xB800;
constexpr uint8_t kTimerTickVector = 0x1C;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kEarlyKey = 0x2D78;  // x
constexpr uint8_t kRows = 25;
constexpr uint8_t kColumns = 80;
constexpr uint16_t kVectorWords = 2 * 256;
// A printer's device information, as a DOS might give it for PRN: a character device (bit
// 7) not at the end of its input (bit 6), in cooked mode (bit 5 clear); in the high byte
// output until busy (bit 13) and bit 15, which DOSBox sets on its own devices.
constexpr uint16_t kPrinterInformation = 0xA0C0;

// The case file, read a piece at a time: a case of long environment entries takes
// several kilobytes, and a file of them more than this program could hold at once.
char cases[16384];
uint16_t cases_read, line_start;
alignas(16) uint8_t environment[12288];
uint8_t tail[130];
uint8_t fcb[40];
OutputBuffer out;

// One line of a case's record: the word, then each value in hexadecimal after a blank.
template <uint8_t N>
void add_record(const char* word, const uint16_t (&values)[N], uint8_t digits) {
  out.add(word);
  for (uint16_t value : values) {
    out.add(' ');
    out.add_hex(value, digits);
  }
  out.add_line_end();
}

struct Case {
  char name[48];
  char output[16];
  char input[16];
  uint16_t environment_size;
  uint16_t memory;
  bool screen;
  uint8_t graphics_mode;  // 0: none
  uint8_t row, column;
  uint16_t key_ticks;  // 0: no keys
  uint16_t early_key_ticks;  // 0: the early key before the run
  bool mixer;
  uint16_t mixer_base;
  uint8_t sentinel;
  bool break_off;
  uint16_t sandwich;  // paragraphs, 0: none
  uint8_t text_mode;  // 0: none
  bool count_row;
  uint8_t lit_row;
  StrictDosSettings strict;
  uint16_t key;  // what KEYS types
  bool text_page;  // TEXTPAGE: the SCREEN run in another text mode or page
  uint8_t page_mode, page;
  uint16_t block;  // paragraphs, 0: none
  uint16_t upper_halves;  // 0: as this program leaves them
  bool direction_down;    // DOWN
  bool early_watch;       // EARLYWATCH: the early key counts from a change of this cell
  uint8_t watch_row, watch_column;
};
Case current;

constexpr uint16_t kPatternParagraphs = 0x1000;  // 64 KiB: all a runaway stack can reach

// The paragraphs DOS takes for the child's copy of the environment, with some spare.
uint16_t child_environment_paragraphs() {
  return static_cast<uint16_t>((current.environment_size + 2 + 2 + 80 + 15) / 16);
}

// Selects the speaker volume register of the card at `base`; returns the data port that
// then reads or writes it.
uint16_t select_speaker_register(uint16_t base) {
  outb(kSpeakerVolumeRegister, static_cast<uint16_t>(base + kMixerAddressOffset));
  return static_cast<uint16_t>(base + kMixerDataOffset);
}

uint8_t pattern_byte(uint16_t offset) {
  return static_cast<uint8_t>(offset ^ (offset >> 8) ^ 0xA5);
}

void fill_pattern(uint16_t segment) {
  uint16_t offset = 0;
  do {
    poke_far(segment, offset, pattern_byte(offset));
  } while (++offset != 0);
}

// The child's program segment prefix, found after the run between `from` and the
// pattern block: INT 20h at its start, its memory top at the pattern block's header, and
// this program as its parent. 0 when there is none.
uint16_t find_child_psp(uint16_t from, uint16_t pattern) {
  for (uint16_t segment = from; segment < pattern; ++segment) {
    if (peek_far_word(segment, psp::kInt20) == psp::kInt20Instruction &&
        peek_far_word(segment, psp::kMemoryTop) == pattern - 1 && peek_far_word(segment, psp::kParent) == code_segment()) {
      return segment;
    }
  }
  return 0;
}

// DOS starts a .COM program with SP = FFFEh whatever its block and writes there before
// the program's first instruction (the zero word for a RET, and DOSBox its own start
// frame): the top 8 bytes of the child's 64 KiB are not the program's writes.
constexpr uint32_t kLoaderStackBytes = 8;

uint16_t pattern_changes(uint16_t segment, uint16_t child) {
  uint32_t loader_end = (static_cast<uint32_t>(child) << 4) + 0x10000;
  uint16_t changed = 0, offset = 0;
  do {
    uint32_t address = (static_cast<uint32_t>(segment) << 4) + offset;
    bool by_loader = address < loader_end && address >= loader_end - kLoaderStackBytes;
    if (!by_loader && peek_far(segment, offset) != pattern_byte(offset) && changed != 0xFFFF) ++changed;
  } while (++offset != 0);
  return changed;
}

// The lit pixels of text row `row` across the whole display, cell height and column
// count as the BIOS keeps them for the current mode.
uint16_t lit_pixels_of_row(uint8_t row) {
  uint16_t width = static_cast<uint16_t>(peek_far_word(bda::kSegment, bda::kColumns) * 8);
  uint16_t height = peek_far(bda::kSegment, bda::kCharacterHeight);
  uint16_t lit = 0;
  for (uint16_t y = 0; y < height; ++y) {
    for (uint16_t x = 0; x < width; ++x) {
      lit = static_cast<uint16_t>(lit + (bios_read_pixel(x, static_cast<uint16_t>(row * height + y)) != 0));
    }
  }
  return lit;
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

// The whole interrupt vector table.
uint16_t vectors_before[kVectorWords];
uint16_t vectors_after[kVectorWords];
void record_vectors(uint16_t* into) {
  for (uint16_t i = 0; i < kVectorWords; ++i) into[i] = peek_far_word(0, static_cast<uint16_t>(i * 2));
}

// The whole BIOS data area.
constexpr uint16_t kBiosDataBytes = 0x100;
uint8_t bios_data_before[kBiosDataBytes];
uint8_t bios_data_after[kBiosDataBytes];
void record_bios_data(uint8_t* into) {
  for (uint16_t i = 0; i < kBiosDataBytes; ++i) into[i] = peek_far(bda::kSegment, i);
}

// A known screen's text and attributes are told apart from the cells a run scrolls in
// (blank, plain attribute 07h) and from the other page's.
constexpr uint8_t kFillerAttribute = 0x70;
constexpr uint8_t kOtherPageAttribute = 0x1F;

// Every row of a page in one letter, 'a' or 'A' on the first row and counting up.
void fill_text_page(uint16_t segment, uint16_t offset, char first_letter, uint8_t attribute) {
  for (uint8_t row = 0; row < kRows; ++row) {
    for (uint8_t column = 0; column < kColumns; ++column) {
      uint16_t cell = static_cast<uint16_t>(offset + (row * kColumns + column) * 2);
      poke_far(segment, cell, static_cast<uint8_t>(first_letter + row));
      poke_far(segment, static_cast<uint16_t>(cell + 1), attribute);
    }
  }
}

void prepare_screen() {
  bios_set_video_mode(3);
  fill_text_page(kVideoText, 0, 'a', kFillerAttribute);
  bios_set_cursor(0, current.row, current.column);
}

constexpr uint16_t kMonochromeText = 0xB000;
constexpr uint8_t kMonochromeMode = 7;

// Where `page` of the current text mode starts in memory, from the mode and the page
// size alone.
FarPointer text_page_memory(uint8_t page) {
  uint16_t segment = current.text_page && current.page_mode == kMonochromeMode ? kMonochromeText : kVideoText;
  return FarPointer{static_cast<uint16_t>(page * peek_far_word(bda::kSegment, bda::kPageBytes)), segment};
}

void prepare_text_page() {
  bios_set_video_mode(current.page_mode);
  FarPointer zero = text_page_memory(0);
  fill_text_page(zero.segment, zero.offset, 'a', kFillerAttribute);
  if (current.page != 0) {
    FarPointer shown = text_page_memory(current.page);
    fill_text_page(shown.segment, shown.offset, 'A', kOtherPageAttribute);
  }
  bios_select_page(current.page);
  bios_set_cursor(current.page, current.row, current.column);
}

// The pages a console run in text mode left, taken before anything else draws: page 0,
// and the active page when it is another.
struct PageCapture {
  uint8_t page;
  uint16_t cursor, recorded;
  uint8_t cells[kRows * kColumns * 2];
};
PageCapture captured[2];
uint8_t captured_count;

void capture_page(uint8_t page) {
  PageCapture& capture = captured[captured_count++];
  capture.page = page;
  capture.cursor = bios_cursor(static_cast<uint16_t>(page << 8));
  capture.recorded = peek_far_word(bda::kSegment, static_cast<uint16_t>(bda::kCursorPositions + page * 2));
  FarPointer memory = text_page_memory(page);
  for (uint16_t i = 0; i < sizeof capture.cells; ++i) {
    capture.cells[i] = peek_far(memory.segment, static_cast<uint16_t>(memory.offset + i));
  }
}

void capture_pages() {
  captured_count = 0;
  if (!current.screen && !current.text_page) return;
  capture_page(0);
  if (current.page != 0) capture_page(current.page);
}

// PAGE page cursor record, then PROW row text and PATTR row attributes (hex) per row.
void add_page_records(uint16_t results) {
  for (uint8_t n = 0; n < captured_count; ++n) {
    const PageCapture& capture = captured[n];
    out.add("PAGE ");
    out.add_hex(capture.page, 2);
    out.add(' ');
    out.add_hex(capture.cursor, 4);
    out.add(' ');
    out.add_hex(capture.recorded, 4);
    out.add_line_end();
    for (uint8_t row = 0; row < kRows; ++row) {
      const uint8_t* cells = capture.cells + row * kColumns * 2;
      out.add("PROW ");
      out.add_hex(row, 2);
      out.add(' ');
      for (uint8_t column = 0; column < kColumns; ++column) out.add(static_cast<char>(cells[column * 2]));
      out.add_line_end();
      out.add("PATTR ");
      out.add_hex(row, 2);
      out.add(' ');
      for (uint8_t column = 0; column < kColumns; ++column) out.add_hex(cells[column * 2 + 1], 2);
      out.add_line_end();
      out.flush(results);
    }
  }
}

// BLOCK: the program's block has exactly the size asked for when it is the largest free
// one and the copy of the environment goes first into a hole below it (DOS takes the
// first block that fits for that copy, then the largest for a .COM program). A
// one-paragraph block between the two keeps DOS from joining them; all other memory is
// taken.
constexpr uint8_t kMostTaken = 8;  // the other free blocks, taken for the run
struct ExactBlock {
  uint16_t program;
  uint16_t separator;
  uint16_t taken[kMostTaken];
  uint8_t taken_count;
};
ExactBlock exact;

void set_up_exact_block() {
  exact = ExactBlock{};
  uint16_t hole = dos_allocate(child_environment_paragraphs());
  exact.separator = dos_allocate(1);
  exact.program = dos_allocate(current.block);
  for (uint16_t largest; exact.taken_count < kMostTaken && (largest = dos_largest_block()) != 0;) {
    exact.taken[exact.taken_count++] = dos_allocate(largest);
  }
  if (exact.program != 0) {
    // No segment prefix from an earlier run may be taken for this one's: its INT 20h
    // goes.
    poke_far(exact.program, 0, 0);
    dos_free(exact.program);
  }
  if (hole != 0) dos_free(hole);
}

// The paragraphs from the program's segment prefix to the memory top it holds at offset
// 2, or 0 when the block holds no segment prefix of a child of this program.
uint16_t exact_block_got() {
  uint16_t segment = exact.program;
  if (segment == 0 || peek_far_word(segment, psp::kInt20) != psp::kInt20Instruction ||
      peek_far_word(segment, psp::kParent) != code_segment()) {
    return 0;
  }
  return static_cast<uint16_t>(peek_far_word(segment, psp::kMemoryTop) - segment);
}

void release_exact_block() {
  for (uint8_t i = 0; i < exact.taken_count; ++i) dos_free(exact.taken[i]);
  if (exact.separator != 0) dos_free(exact.separator);
}

uint8_t home_mode;  // the display mode DOSBox's machine starts in

const char* results_name;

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

// DOSBox hands a file's bytes to the host when the file is closed, and a run that never
// comes back leaves DOSBox to be killed: close the results and go on under the same
// handle at their end.
void keep_written(uint16_t results) {
  dos_close(results);
  uint16_t again = dos_open_at_end(results_name);
  if (again != results && again != 0xFFFF) {
    dos_force_duplicate(again, results);
    dos_close(again);
  }
}

void run_case(uint16_t results) {
  out.add("START ");
  out.add(current.name);
  out.add_line_end();
  out.flush(results);
  keep_written(results);
  if (current.mixer) {
    outb(current.sentinel, select_speaker_register(current.mixer_base));
  }
  environment[current.environment_size] = 0;  // the empty entry that ends the block
  environment[current.environment_size + 1] = 0;
  uint16_t our_segment = code_segment();
  ExecParameters parameters;
  parameters.environment_segment = static_cast<uint16_t>(our_segment + near_offset(environment) / 16);
  parameters.command_tail = FarPointer{near_offset(tail), our_segment};
  parameters.first_fcb = FarPointer{near_offset(fcb), our_segment};
  parameters.second_fcb = FarPointer{near_offset(fcb), our_segment};

  dos_set_break_checking(current.break_off ? 0 : 1);
  uint8_t break_before = dos_break_checking();
  if (current.screen) prepare_screen();
  if (current.graphics_mode != 0) {
    bios_set_video_mode(current.graphics_mode);
    bios_set_cursor(0, current.row, current.column);
  }
  if (current.text_page) prepare_text_page();

  uint16_t input = 0xFFFF, saved_input = 0xFFFF;
  if (current.input[0] != 0) input = dos_open(current.input);
  if (input != 0xFFFF) {
    saved_input = dos_duplicate(0);
    dos_force_duplicate(input, 0);
  }
  uint16_t file = 0xFFFF, saved_output = 0xFFFF;
  if (current.output[0] != 0) {
    file = dos_create(current.output);
    saved_output = dos_duplicate(1);
    dos_force_duplicate(file, 1);
  }
  if (current.key_ticks != 0) {
    while (bios_key_waiting()) bios_read_key();
    early_key = kEarlyKey;
    early_key_countdown = current.early_key_ticks;
    early_key_watching = current.early_watch;
    early_watch_offset = static_cast<uint16_t>((current.watch_row * kColumns + current.watch_column) * 2);
    early_watch_byte = peek_far(kVideoText, early_watch_offset);
    key_cursor_record = 0;
    if (current.early_key_ticks == 0) bios_store_key(kEarlyKey);
    previous_timer_tick = dos_vector(kTimerTickVector);
    key_to_type = current.key;
    key_countdown = current.key_ticks;
    dos_set_vector(kTimerTickVector, FarPointer{near_offset(reinterpret_cast<const void*>(&key_timer_handler)), our_segment});
  }
  uint16_t filler = 0;
  if (current.memory != 0) {
    // DOS gives the copy of the environment its own block, then the program the rest.
    uint16_t largest = dos_largest_block();
    uint16_t keep = static_cast<uint16_t>(current.memory + child_environment_paragraphs() + 2);
    if (largest > keep) filler = dos_allocate(static_cast<uint16_t>(largest - keep));
  }
  uint16_t pattern = 0, pattern_filler = 0, small = 0;
  if (current.sandwich != 0) {
    // The child's block must be the largest free one: the pattern block sits right
    // above it and everything above that is taken.
    small = dos_allocate(static_cast<uint16_t>(current.sandwich + child_environment_paragraphs() + 2));
    pattern = dos_allocate(kPatternParagraphs);
    if (pattern != 0) fill_pattern(pattern);
    uint16_t rest = dos_largest_block();
    if (rest != 0) pattern_filler = dos_allocate(rest);
    if (small != 0) dos_free(small);
  }
  if (current.block != 0) set_up_exact_block();
  if (current.text_mode != 0) bios_set_video_mode(current.text_mode);
  exec_upper_halves = current.upper_halves;
  exec_direction_down = current.direction_down;
  strict_settings = current.strict;
  install_strict_dos();
  uint16_t device_before = output_device_information();
  record_vectors(vectors_before);
  record_bios_data(bios_data_before);
  uint16_t memory_before = dos_largest_block();
  bool started = dos_exec("PIPVOL.COM", &parameters);
  // Before anything else can meet the break the run left waiting.
  WaitingBreak waiting = take_waiting_break();
  uint16_t device_after = output_device_information();
  uint16_t memory_after = dos_largest_block();
  // DOS copies the end address from the program segment prefix into INT 22h as the run
  // ends: this program's EXEC return, unless the run left its own there. DOS 3 and later
  // give the caller back its stack and segment registers (DOSBox all its registers).
  FarPointer end_vector = dos_vector(0x22);
  bool end_vector_home = end_vector.segment == our_segment && end_vector.offset == near_offset(exec_return);
  bool registers_back = exec_return_sp == exec_saved_sp && exec_return_ds == our_segment;
  record_bios_data(bios_data_after);
  record_vectors(vectors_after);
  remove_strict_dos();
  if (filler != 0) dos_free(filler);
  uint16_t block_got = current.block != 0 ? exact_block_got() : 0;
  if (current.block != 0) release_exact_block();
  if (current.text_mode != 0) bios_set_video_mode(3);
  uint16_t child = pattern != 0 ? find_child_psp(small, pattern) : 0;
  uint16_t changed = child != 0 ? pattern_changes(pattern, child) : 0xFFFF;
  if (pattern_filler != 0) dos_free(pattern_filler);
  if (pattern != 0) dos_free(pattern);
  if (file != 0xFFFF) {
    dos_force_duplicate(saved_output, 1);
    dos_close(saved_output);
    dos_close(file);
  }
  if (input != 0xFFFF) {
    dos_force_duplicate(saved_input, 0);
    dos_close(saved_input);
    dos_close(input);
  }
  uint16_t status = dos_child_status();
  // The strict DOS ended the run through DOSBox's own exit: the ending type is its.
  if (strict_record.ending != 0) status = static_cast<uint16_t>(strict_record.ending << 8 | (status & 0xFF));
  uint8_t keys_left = 0;
  if (current.key_ticks != 0) {
    // An early key whose cell the run never wrote is never typed.
    while (key_countdown != 0 || (early_key_countdown != 0 && early_key_watching == 0)) {
    }
    early_key_countdown = 0;
    dos_set_vector(kTimerTickVector, previous_timer_tick);
    for (; bios_key_waiting(); ++keys_left) bios_read_key();
  }
  uint8_t break_after = dos_break_checking();
  capture_pages();
  uint16_t cursor = bios_cursor(0);
  uint16_t recorded = peek_far_word(bda::kSegment, bda::kCursorPositions);

  out.add("CASE ");
  out.add(current.name);
  out.add_line_end();
  out.add(started ? "STARTED YES" : "STARTED NO");
  out.add_line_end();
  add_record("EXIT", {status}, 4);
  add_record("BREAK", {break_before, break_after}, 2);
  // DOS points INT 22h at the EXEC call's return for each run and puts that back at
  // the end, so it is the one vector a run may change.
  bool same = true;
  for (uint16_t i = 0; i < kVectorWords; ++i) {
    if (i / 2 != 0x22 && vectors_before[i] != vectors_after[i]) same = false;
  }
  out.add(same ? "VECTORS SAME" : "VECTORS CHANGED");
  for (uint16_t i = 0; i < kVectorWords; i += 2) {
    if (vectors_before[i] != vectors_after[i] || vectors_before[i + 1] != vectors_after[i + 1]) {
      out.add(' ');
      out.add_hex(static_cast<uint16_t>(i / 2), 2);
    }
  }
  out.add_line_end();
  add_record("MEMORY", {memory_before, memory_after}, 4);
  add_record("RETURN", {end_vector_home, registers_back}, 2);
  // Every byte of the BIOS data area that differs after the run: the clock and the
  // keyboard's own, and those the program changed.
  out.add("BIOSDATA");
  for (uint16_t i = 0; i < kBiosDataBytes; ++i) {
    if (bios_data_before[i] != bios_data_after[i]) {
      out.add(' ');
      out.add_hex(i, 2);
    }
  }
  out.add_line_end();
  add_record("FAULTS",
             {strict_record.breaks, strict_record.critical_errors, strict_record.answers[0], strict_record.answers[1],
              strict_record.answers[2], strict_record.answers[3], strict_record.broken_conventions},
             4);
  add_record("CURSOR", {cursor, recorded}, 4);
  // The caller's break handler: its calls, the break checking it saw, and 1 when every
  // call came with the stack and registers DOS gives.
  add_record("CALLER", {strict_record.caller_calls, strict_record.caller_saw, strict_record.caller_given_right}, 2);
  add_record("LASTWRITE", {strict_record.checking_at_write, strict_record.device_at_write}, 4);
  add_record("DEVICE", {device_before, device_after, strict_record.device_at_caller, strict_record.device_sets}, 4);
  add_record("UNCHECKED", {strict_record.unchecked_breaks}, 4);
  add_record("AFTEREND", {strict_record.calls_after_end}, 4);
  add_record("WAITING", {waiting}, 2);
  if (current.mixer) {
    add_record("MIXER", {inb(select_speaker_register(current.mixer_base))}, 2);
  }
  if (current.screen) {
    for (uint8_t row = 0; row < kRows; ++row) {
      out.add("ROW ");
      out.add_hex(row, 2);
      out.add(' ');
      for (uint8_t column = 0; column < kColumns; ++column) {
        out.add(static_cast<char>(peek_far(kVideoText, static_cast<uint16_t>((row * kColumns + column) * 2))));
      }
      out.add_line_end();
    }
    bios_set_video_mode(3);
  }
  if (current.key_ticks != 0) {
    add_record("KEYSLEFT", {keys_left}, 2);
    add_record("KEYCURSOR", {key_cursor_record}, 4);
  }
  if (current.sandwich != 0) {
    add_record("PATTERN", {changed}, 4);
  }
  if (current.count_row) {
    add_record("ROWPIXELS", {lit_pixels_of_row(current.lit_row)}, 4);
  }
  if (current.graphics_mode != 0) {
    uint16_t lit = 0;
    for (uint16_t y = 0; y < 16; ++y) {
      for (uint16_t x = 0; x < 8; ++x) {
        lit = static_cast<uint16_t>(lit + (bios_read_pixel(static_cast<uint16_t>(current.column * 8 + x),
                                                           static_cast<uint16_t>(current.row * 16 + y)) != 0));
      }
    }
    add_record("PIXELS", {lit}, 4);
    bios_set_video_mode(3);
  }
  add_page_records(results);
  if (current.text_page) {
    bios_select_page(0);
    bios_set_video_mode(home_mode);
  }
  if (current.block != 0) {
    add_record("BLOCK", {block_got}, 4);
  }
  out.add("END");
  out.add_line_end();
  out.flush(results);
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
  char case_file[80], result_file[80];
  if (!tail_word(0, case_file, sizeof case_file) || !tail_word(1, result_file, sizeof result_file)) dos_exit(2);
  // A .COM program owns all memory at first; keep 64 KiB so the stack stays inside.
  dos_resize(code_segment(), 0x1000);
  uint16_t input = dos_open(case_file);
  if (input == 0xFFFF) dos_exit(3);
  uint16_t results = dos_create(result_file);
  if (results == 0xFFFF) dos_exit(4);
  results_name = result_file;
  home_mode = static_cast<uint8_t>(bios_video_state().mode_and_columns);

  for (char* line; (line = next_line(input)) != nullptr;) {
    const char* argument = skip_blanks(line);
    while (*argument != 0 && *argument != ' ') ++argument;
    argument = skip_blanks(argument);

    if (starts(line, "CASE")) {
      current = Case{};
      current.key = kEnterKey;
      current.strict.caller_kind = kCallerRetfSet;
      copy_word(argument, current.name, sizeof current.name);
      tail[0] = 0;
      tail[1] = '\r';
    } else if (starts(line, "ENV")) {
      uint16_t n = parse_hex_bytes(argument, environment + current.environment_size,
                                   static_cast<uint16_t>(sizeof environment - 2 - current.environment_size));
      current.environment_size = static_cast<uint16_t>(current.environment_size + n);
      environment[current.environment_size++] = 0;
    } else if (starts(line, "TAIL")) {
      tail[0] = static_cast<uint8_t>(parse_hex_bytes(argument, tail + 1, 126));
      tail[tail[0] + 1] = '\r';
    } else if (starts(line, "OUT")) {
      copy_word(argument, current.output, sizeof current.output);
    } else if (starts(line, "MEM")) {
      next_number(argument, &current.memory);
    } else if (starts(line, "SCREEN")) {
      uint16_t row, column;
      next_number(next_number(argument, &row), &column);
      current.screen = true;
      current.row = static_cast<uint8_t>(row);
      current.column = static_cast<uint8_t>(column);
    } else if (starts(line, "GRAPHICS")) {
      uint16_t mode, row, column;
      next_number(next_number(next_number(argument, &mode), &row), &column);
      current.graphics_mode = static_cast<uint8_t>(mode);
      current.row = static_cast<uint8_t>(row);
      current.column = static_cast<uint8_t>(column);
    } else if (starts(line, "KEYS")) {
      next_number(next_number(argument, &current.key_ticks), &current.early_key_ticks);
    } else if (starts(line, "MIXER")) {
      uint16_t base, value;
      next_number(next_number(argument, &base), &value);
      current.mixer = true;
      current.mixer_base = base;
      current.sentinel = static_cast<uint8_t>(value);
    } else if (starts(line, "SANDWICH")) {
      next_number(argument, &current.sandwich);
    } else if (starts(line, "MODE")) {
      uint16_t mode;
      next_number(argument, &mode);
      current.text_mode = static_cast<uint8_t>(mode);
    } else if (starts(line, "LITROW")) {
      uint16_t row;
      next_number(argument, &row);
      current.count_row = true;
      current.lit_row = static_cast<uint8_t>(row);
    } else if (starts(line, "RUN")) {
      run_case(results);
    } else if (starts(line, "BREAK")) {
      uint16_t flag;
      next_number(argument, &flag);
      current.break_off = flag == 0;
    } else if (starts(line, "BREAKAT")) {
      uint16_t function;
      next_number(next_number(argument, &function), &current.strict.break_at);
      current.strict.break_function = static_cast<uint8_t>(function);
    } else if (starts(line, "BREAKKEY")) {
      current.strict.break_as_key = true;
    } else if (starts(line, "DEVICE")) {
      current.strict.output_device = true;
      current.strict.device_information = kPrinterInformation;
      if (*argument != 0) next_number(argument, &current.strict.device_information);
    } else if (starts(line, "NORAW")) {
      current.strict.raw_refused = true;
    } else if (starts(line, "STDIN")) {
      copy_word(argument, current.input, sizeof current.input);
    } else if (starts(line, "LOST")) {
      next_number(next_number(argument, &current.strict.lost_from), &current.strict.write_error);
    } else if (starts(line, "CRITICAL")) {
      uint16_t allowed;
      next_number(argument, &allowed);
      current.strict.critical = true;
      current.strict.critical_allowed = static_cast<uint8_t>(allowed);
    } else if (starts(line, "OLDDOS")) {
      current.strict.before_dos31 = true;
    } else if (starts(line, "CALLER")) {
      uint16_t kind;
      next_number(argument, &kind);
      current.strict.caller_kind = static_cast<uint8_t>(kind);
    } else if (starts(line, "KEY")) {
      next_number(argument, &current.key);
    } else if (starts(line, "INHERIT")) {
      uint16_t segment = peek_far_word(code_segment(), psp::kEnvironment);
      for (uint16_t at = 0; peek_far(segment, at) != 0;) {
        uint8_t byte;
        do {
          byte = peek_far(segment, at++);
          if (current.environment_size + 2u < sizeof environment) environment[current.environment_size++] = byte;
        } while (byte != 0);
      }
    } else if (starts(line, "TEXTPAGE")) {
      uint16_t mode, page;
      next_number(next_number(argument, &mode), &page);
      current.screen = false;
      current.text_page = true;
      current.page_mode = static_cast<uint8_t>(mode);
      current.page = static_cast<uint8_t>(page);
    } else if (starts(line, "BLOCK")) {
      next_number(argument, &current.block);
    } else if (starts(line, "UPPER")) {
      next_number(argument, &current.upper_halves);
    } else if (starts(line, "DOWN")) {
      current.direction_down = true;
    } else if (starts(line, "EARLYWATCH")) {
      uint16_t row, column;
      next_number(next_number(argument, &row), &column);
      current.early_watch = true;
      current.watch_row = static_cast<uint8_t>(row);
      current.watch_column = static_cast<uint8_t>(column);
    }
  }
  dos_close(input);
  dos_close(results);
  dos_exit(0);
}
