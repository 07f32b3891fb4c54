// The run-time error report: one line between two line ends, whatever the line width.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/run_time_error.h"
#include "harness/recording/recording_host.h"

namespace {

// Arrays, not strings: the report ends the run with a jump that skips destructors.
const uint8_t kError[] = "Out of string space";
const uint8_t kOpenLine[] = "thirty characters of open line";

TEST(RunTimeErrorReport, IsNotFittedToTheLineWidth) {
  // Error and location are 59 characters: narrower lines must not split them.
  struct Case {
    uint16_t width;
    void (*body)();
  };
  const Case cases[] = {
      {80, [] { end_with_run_time_error(text_of(kError), nullptr); }},
      {40, [] { end_with_run_time_error(text_of(kError), nullptr); }},
      {20, [] { end_with_run_time_error(text_of(kError), nullptr); }},
      // An open line is ended first, by the report's own leading line end.
      {40,
       [] {
         write_text(text_of(kOpenLine));
         end_with_run_time_error(text_of(kError), nullptr);
       }},
  };
  const std::string report = "\r\nOut of string space in module PIPVOL   at address 1234:ABCD\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    RunSetup setup;
    setup.line_width = c.width;
    RunResult result = run_on_recording_host(setup, c.body);
    std::string output = result.output;
    if (output.rfind("thirty", 0) == 0) output.erase(0, 30);
    EXPECT_EQ(output, report);
    EXPECT_EQ(result.exit_status, 1);
  }
}

}  // namespace
