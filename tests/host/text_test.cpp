// Runs of NUL-ended texts, as the notices and the usage text are stored.
#include <gtest/gtest.h>

#include <string>

#include "host/text.h"

namespace {

constexpr uint8_t kRun[] = "one\0\0three";
static_assert(texts_in_run(kRun) == 3, "an empty text in the middle counts");

TEST(TextInRun, EachTextUpToItsNul) {
  const char* const expected[] = {"one", "", "three"};
  for (uint8_t index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    Text text = text_in_run(kRun, index);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.bytes), text.length), expected[index]);
  }
}

}  // namespace
