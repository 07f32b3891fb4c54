// What pipvol says when the card's driver owns the ports but its control cannot be used:
// the device, the card, the reason, and what usually mends it; then status 1. And a
// write the driver cannot carry.
#include "host/posix/refusal.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "harness/recording/recording_host.h"

namespace {

// The messages quote the card's long name, cut from this text by offset and length. The first line
// is 46 bytes with its line end and 22 blanks follow, so the name starts at 68 and runs 41 bytes,
// up to the last line end. A change to the text must change both numbers wherever a CardAtBase is
// built here.
const char kCards[] =
    " 0 [SB16           ]: SB16 - Sound Blaster 16\n"
    "                      Sound Blaster 16 at 0x220, irq 5, dma 1&5\n";
// The body given to the recording host takes no arguments, so each row's failure reaches it
// through this variable, set before the run.
ControlFailure failure_given;

void refuse_given() {
  CardAtBase card{true, 0, 68, 41};
  SpeakerControl control{"/dev/snd/controlC0", -1, 0, 0};
  refuse_control(card, kCards, control, failure_given);
}

TEST(RefuseControl, NamesTheDeviceTheCardTheReasonAndTheMend) {
  using Step = ControlFailure::Step;
  struct Row {
    ControlFailure failure;
    const char* says;
  };
  // The mend depends on the step and the errno together: EACCES brings the group audio advice when
  // opening but not when looking up the control, and EPERM hints at a lock only when writing. The
  // kUnsuited row has errno 0 and expects no system error text.
  const Row rows[] = {
      {{Step::kOpen, EACCES},
       "cannot open it: Permission denied; members of group audio may use it (join it, then log in again)"},
      {{Step::kOpen, EPERM},
       "cannot open it: Operation not permitted; pipvol writes no port while the card's driver owns them"},
      {{Step::kFind, ENOENT},
       "it has no control \"Beep Volume\"; pipvol writes no port while the card's driver owns them"},
      {{Step::kFind, EACCES},
       "cannot look up its control \"Beep Volume\": Permission denied; pipvol writes no port while the card's driver "
       "owns them"},
      {{Step::kUnsuited, 0},
       "its control \"Beep Volume\" is no writable level of 0 to 3; pipvol writes no port while the card's driver owns "
       "them"},
      {{Step::kWrite, EPERM},
       "the driver refused the write: Operation not permitted; another program may hold the control locked"},
      {{Step::kWrite, EIO},
       "the driver refused the write: Input/output error; pipvol writes no port while the card's driver owns them"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.says);
    failure_given = row.failure;
    testing::internal::CaptureStderr();
    RunResult result = run_on_recording_host({}, refuse_given);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said,
        "pipvol: cannot set the speaker volume through /dev/snd/controlC0 (card 0: Sound Blaster 16 at 0x220, irq 5, "
        "dma 1&5): " +
            std::string(row.says) + "\n");
    EXPECT_EQ(result.exit_status, 1);
  }
}

}  // namespace

void refuse_other() {
  // Card 3 is not the 0 that the card text gives, so the expected message shows that the number
  // comes from the struct and only the name from the text.
  CardAtBase card{true, 3, 68, 41};
  refuse_other_register(card, kCards, 0x225, 0x0F);
}

// The driver's route carries register 0x3B alone: any other write is refused, by name.
TEST(RefuseOtherRegister, NamesTheWriteAndTheCard) {
  testing::internal::CaptureStderr();
  RunResult result = run_on_recording_host({}, refuse_other);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "pipvol: cannot write 0x0F to port 0x225 through the driver of card 3 (Sound Blaster 16 at 0x220, irq 5, "
            "dma 1&5), which carries the speaker volume alone\n");
  EXPECT_EQ(result.exit_status, 1);
}
