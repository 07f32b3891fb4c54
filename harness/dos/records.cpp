// RUNPV's records: the lines of RESULTS, laid out from what the run and the set-ups
// measured (runpv_record.h). Nothing here looks at the machine but the strict DOS's own
// record.
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/runpv_record.h"

#include "harness/dos/helper_text.h"

namespace {

OutputBuffer out;
const char* results_name;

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

// VECTORS: SAME or CHANGED, then every vector that differs, INT 22h's too. DOS points
// INT 22h at the EXEC call's return for each run and puts that back at the end, so it is
// the one vector a run may change.
void add_vectors(const RunRecord& r) {
  bool same = true;
  for (uint16_t i = 0; i < kVectorWords; ++i) {
    if (i / 2 != 0x22 && r.vectors_before[i] != r.vectors_after[i]) same = false;
  }
  out.add(same ? "VECTORS SAME" : "VECTORS CHANGED");
  for (uint16_t i = 0; i < kVectorWords; i += 2) {
    if (r.vectors_before[i] != r.vectors_after[i] || r.vectors_before[i + 1] != r.vectors_after[i + 1]) {
      out.add(' ');
      out.add_hex(static_cast<uint16_t>(i / 2), 2);
    }
  }
  out.add_line_end();
}

// BIOSDATA: every byte of the BIOS data area that differs after the run: the clock and
// the keyboard's own, and those the program changed.
void add_bios_data(const RunRecord& r) {
  out.add("BIOSDATA");
  for (uint16_t i = 0; i < kBiosDataBytes; ++i) {
    if (r.bios_data_before[i] != r.bios_data_after[i]) {
      out.add(' ');
      out.add_hex(i, 2);
    }
  }
  out.add_line_end();
}

// ROW row text, per row of page 0: a SCREEN run's screen.
void add_screen_rows(const PageCapture& page) {
  for (uint8_t row = 0; row < kRows; ++row) {
    out.add("ROW ");
    out.add_hex(row, 2);
    out.add(' ');
    for (uint8_t column = 0; column < kColumns; ++column) {
      out.add(static_cast<char>(page.cells[(row * kColumns + column) * 2]));
    }
    out.add_line_end();
  }
}

// PAGE page cursor record, then PROW row text and PATTR row attributes (hex) per row.
void add_page_records(const RunRecord& r, uint16_t results) {
  for (uint8_t n = 0; n < r.page_count; ++n) {
    const PageCapture& capture = r.pages[n];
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

}  // namespace

void set_results_name(const char* name) { results_name = name; }

void write_start(const Case& c, uint16_t results) {
  out.add("START ");
  out.add(c.name);
  out.add_line_end();
  out.flush(results);
  keep_written(results);
}

void write_record(const Case& c, const RunRecord& r, uint16_t results) {
  const StrictDosRecord& strict = strict_record;
  out.add("CASE ");
  out.add(c.name);
  out.add_line_end();
  out.add(r.started ? "STARTED YES" : "STARTED NO");
  out.add_line_end();
  add_record("EXIT", {r.status}, 4);
  add_record("BREAK", {r.break_before, r.break_after}, 2);
  add_vectors(r);
  add_record("MEMORY", {r.memory_before, r.memory_after}, 4);
  add_record("RETURN", {r.end_vector_home, r.registers_back}, 2);
  add_bios_data(r);
  add_record("FAULTS",
             {strict.breaks, strict.critical_errors, strict.answers[0], strict.answers[1], strict.answers[2],
              strict.answers[3], strict.broken_conventions},
             4);
  add_record("CURSOR", {r.cursor, r.recorded}, 4);
  // The caller's break handler: its calls, the break checking it saw, and 1 when every
  // call came with the stack and registers DOS gives.
  add_record("CALLER", {strict.caller_calls, strict.caller_saw, strict.caller_given_right}, 2);
  add_record("LASTWRITE", {strict.checking_at_write, strict.device_at_write}, 4);
  add_record("DEVICE", {r.device_before, r.device_after, strict.device_at_caller, strict.device_sets}, 4);
  add_record("UNCHECKED", {strict.unchecked_breaks}, 4);
  add_record("AFTEREND", {strict.calls_after_end}, 4);
  add_record("WAITING", {r.waiting}, 2);
  if (c.mixer) add_record("MIXER", {r.mixer}, 2);
  if (c.screen) add_screen_rows(r.pages[0]);
  if (c.key_ticks != 0) {
    add_record("KEYSLEFT", {r.keys_left}, 2);
    add_record("KEYCURSOR", {r.key_cursor}, 4);
  }
  if (c.sandwich != 0) add_record("PATTERN", {r.pattern_changes}, 4);
  if (c.count_row) add_record("ROWPIXELS", {r.row_pixels}, 4);
  if (c.graphics_mode != 0) add_record("PIXELS", {r.pixels}, 4);
  add_page_records(r, results);
  if (c.block != 0) add_record("BLOCK", {r.block_got}, 4);
  out.add("END");
  out.add_line_end();
  out.flush(results);
}
