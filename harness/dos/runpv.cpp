// RUNPV CASES RESULTS: PIPVOL.COM's runs inside DOSBox. Each case in CASES names an
// environment block, a command tail and the conditions of one run of PIPVOL.COM, which it
// starts with EXEC; RESULTS gets what the run left behind. This file is the run itself:
// the case file read a case at a time (runpv_case.h, its directives), each case's
// set-ups in order (runpv_setups.h), the EXEC under the strict DOS, and its record
// (runpv_record.h). Every run goes through the strict DOS of strict_dos.h, which acts on
// breaks and critical errors where DOSBox's DOS does not.
// dos harness: 16-bit real mode, a 386 or later.
#include "harness/dos/helper_text.h"
#include "harness/dos/runpv_setups.h"

// Reached only from the EXEC call's assembly.
[[gnu::used]] uint16_t exec_saved_sp;
[[gnu::used]] uint16_t exec_saved_ss;
[[gnu::used]] uint8_t exec_failed;
[[gnu::used]] uint16_t exec_return_sp;
[[gnu::used]] uint16_t exec_return_ds;
[[gnu::used]] uint16_t exec_upper_halves;
[[gnu::used]] uint8_t exec_direction_down;

namespace {

Case current;
RunRecord record;
uint8_t fcb[40];

// The EXEC parameters of the case: its environment block, its tail, empty FCBs.
ExecParameters exec_parameters(Case& c) {
  c.environment[c.environment_size] = 0;  // the empty entry that ends the block
  c.environment[c.environment_size + 1] = 0;
  uint16_t our_segment = code_segment();
  ExecParameters parameters;
  parameters.environment_segment = static_cast<uint16_t>(our_segment + near_offset(c.environment) / 16);
  parameters.command_tail = FarPointer{near_offset(c.tail), our_segment};
  parameters.first_fcb = FarPointer{near_offset(fcb), our_segment};
  parameters.second_fcb = FarPointer{near_offset(fcb), our_segment};
  return parameters;
}

// Whole copies of the interrupt vector table and the BIOS data area.
void copy_vectors(uint16_t* into) {
  for (uint16_t i = 0; i < kVectorWords; ++i) into[i] = peek_far_word(0, static_cast<uint16_t>(i * 2));
}
void copy_bios_data(uint8_t* into) {
  for (uint16_t i = 0; i < kBiosDataBytes; ++i) into[i] = peek_far(bda::kSegment, i);
}

// PIPVOL.COM's run under the strict DOS, with the state either side of the EXEC call.
void run_pipvol(const Case& c, const ExecParameters& parameters, RunRecord& r) {
  exec_upper_halves = c.upper_halves;
  exec_direction_down = c.direction_down;
  strict_settings = c.strict;
  install_strict_dos();
  r.device_before = output_device_information();
  copy_vectors(r.vectors_before);
  copy_bios_data(r.bios_data_before);
  r.memory_before = dos_largest_block();
  r.started = dos_exec("PIPVOL.COM", &parameters);
  // Before anything else can meet the break the run left waiting.
  r.waiting = take_waiting_break();
  r.device_after = output_device_information();
  r.memory_after = dos_largest_block();
  // DOS copies the end address from the program segment prefix into INT 22h as the run
  // ends: this program's EXEC return, unless the run left its own there. DOS 3 and later
  // give the caller back its stack and segment registers (DOSBox all its registers).
  FarPointer end_vector = dos_vector(0x22);
  r.end_vector_home = end_vector.segment == code_segment() && end_vector.offset == near_offset(exec_return);
  r.registers_back = exec_return_sp == exec_saved_sp && exec_return_ds == code_segment();
  copy_bios_data(r.bios_data_after);
  copy_vectors(r.vectors_after);
  remove_strict_dos();
}

// How the run ended: DOS's word, or the strict DOS's when it ended the run through
// DOSBox's own exit.
uint16_t run_status() {
  uint16_t status = dos_child_status();
  if (strict_record.ending != 0) status = static_cast<uint16_t>(strict_record.ending << 8 | (status & 0xFF));
  return status;
}

// One case: its set-ups, the run, then each set-up taken back in the opposite order and
// measured, and the record.
void run_case(Case& c, uint16_t results) {
  __builtin_memset(&record, 0, sizeof record);
  write_start(c, results);
  set_mixer_marker(c);
  ExecParameters parameters = exec_parameters(c);
  set_break_checking(c, record);
  set_up_screen(c);
  redirect_handles(c);
  start_keys(c);
  set_up_memory(c);
  set_text_mode(c);

  run_pipvol(c, parameters, record);

  end_text_mode(c);
  take_back_memory(c, record);
  restore_handles();
  record.status = run_status();
  finish_keys(c, record);
  read_break_checking(record);
  capture_screen(c, record);
  read_mixer(c, record);
  measure_and_restore_screen(c, record);
  write_record(c, record, results);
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
  set_results_name(result_file);
  remember_home_mode();
  while (read_until_run(input, current)) run_case(current, results);
  dos_close(input);
  dos_close(results);
  dos_exit(0);
}
