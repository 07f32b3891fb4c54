// The DOSBox suite's promises on every run, whatever its area: each DOSBox start
// finishes, and each run gives back break checking, the vectors, free memory, the device
// modes and the rest of the BIOS data area as the caller had them.
#include <string>

#include "tests/host/dos/dosbox_suite.h"

namespace {

TEST_F(PipvolInDosbox, EveryDosboxStartFinishes) { EXPECT_EQ(trouble_, ""); }

TEST_F(PipvolInDosbox, EveryRunGivesBackBreakCheckingAndVectors) {
  for (const auto& [name, r] : *runs_) {
    SCOPED_TRACE(name);
    // As it was before, on or off, again after; the vector table and free memory too.
    EXPECT_EQ(r.break_flags, r.break_requested == 1 ? "01 01" : "00 00");
    EXPECT_TRUE(r.vectors_same) << "changed: " << r.changed_vectors;
    EXPECT_EQ(r.memory_after, r.memory_before);
    ASSERT_EQ(r.faults.size(), 7u);
    EXPECT_EQ(r.faults[6], 0) << "a handler returned in a way DOS could not take, or a call DOS could not serve";
    // DOS goes on to the caller once the run has ended, and INT 22h says so again. Only
    // after an abort does the end go through PIPVOL, which gives the caller's state back.
    EXPECT_TRUE(r.end_vector_home);
    EXPECT_TRUE(r.registers_back);
    if (r.termination != 2) {
      EXPECT_EQ(r.calls_after_end, 0);
    }
    if (name.rfind("BNRAW", 0) != 0) {
      EXPECT_EQ(r.unchecked_breaks, 0) << "a break met in a cooked device write with break checking off";
    }
    // Files and the console are left as they are; a printer's mode comes back. DOSBox's
    // console says in bit 6 whether a key is waiting.
    const bool character_device = (r.device_before & 0x80) != 0;
    const bool console = (r.device_before & 0x03) != 0;
    if (!character_device || console) {
      EXPECT_EQ(r.device_sets, 0) << std::hex << r.device_before;
    }
    if (character_device) {
      const int input_status = console ? 0x40 : 0;
      EXPECT_EQ(r.device_after | input_status, r.device_before | input_status) << std::hex << r.device_before;
    }
  }
}

// The BIOS data area after a run: the clock, the keyboard and the cursor record of the
// page the run wrote on may have moved; nothing else may.
TEST_F(PipvolInDosbox, EveryRunLeavesTheRestOfTheBiosDataAlone) {
  constexpr int kKeyboardFirst = 0x17, kKeyboardLast = 0x3D;  // shift flags, buffer
  constexpr int kClockFirst = 0x6C, kClockLast = 0x71;        // ticks, midnight, break
  constexpr int kCursorRecords = 0x50;
  for (const auto& [name, r] : *runs_) {
    SCOPED_TRACE(name);
    int page = r.pages.empty() ? 0 : r.pages.rbegin()->first;  // the active one, where a run says
    std::string others;
    for (int offset : r.changed_bios_data) {
      bool keyboard = offset >= kKeyboardFirst && offset <= kKeyboardLast;
      bool clock = offset >= kClockFirst && offset <= kClockLast;
      bool cursor = offset == kCursorRecords + 2 * page || offset == kCursorRecords + 2 * page + 1;
      if (!keyboard && !clock && !cursor) others.append(" ").append(std::to_string(offset));
    }
    EXPECT_EQ(others, "") << "offsets changed (decimal)";
  }
}

}  // namespace
