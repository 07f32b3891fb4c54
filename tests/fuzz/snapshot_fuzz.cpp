// The native start-up's snapshot over arbitrary argument and environment lists: the
// command tail is each argument after a blank, cut at 126 bytes and ended by a carriage
// return; the block is each non-empty entry with its NUL; neither is written past its area.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/command_tail.h"
#include "host/posix/snapshot.h"

namespace {

constexpr uint8_t kUntouched = 0xA5;

char kProgramName[] = "pipvol";

}  // namespace

// The input's first byte is the number of arguments; the rest is a list of strings, each
// ended by a NUL but the last, which the input's end ends. The first strings, as many as
// there are arguments, are argv[1] on; the others are the environment.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> strings(1);
  for (size_t at = 1; at < size; ++at) {
    if (data[at] == 0) {
      strings.emplace_back();
    } else {
      strings.back().push_back(static_cast<char>(data[at]));
    }
  }
  size_t arguments = data[0] < strings.size() ? data[0] : strings.size();
  std::vector<char*> argv{kProgramName};
  std::vector<char*> entries;
  for (size_t i = 0; i < strings.size(); ++i) (i < arguments ? argv : entries).push_back(strings[i].data());
  argv.push_back(nullptr);
  entries.push_back(nullptr);

  std::string tail;
  for (size_t i = 0; i < arguments; ++i) tail += " " + strings[i];
  if (tail.size() > kRawCommandTailSize - 1) tail.resize(kRawCommandTailSize - 1);
  tail += '\r';
  // An area of exactly its size, so that the address checks see any byte written past it.
  uint8_t* raw = static_cast<uint8_t*>(std::malloc(kRawCommandTailSize));
  if (raw == nullptr) return 0;
  std::memset(raw, kUntouched, kRawCommandTailSize);
  build_command_tail(static_cast<int>(argv.size() - 1), argv.data(), raw);
  if (std::memcmp(raw, tail.data(), tail.size()) != 0) abort();
  for (size_t at = tail.size(); at < kRawCommandTailSize; ++at) {
    if (raw[at] != kUntouched) abort();
  }
  std::free(raw);

  std::string block;
  for (size_t i = arguments; i < strings.size(); ++i) {
    if (!strings[i].empty()) block += strings[i] + '\0';
  }
  RawBlock copy = copy_environment(entries.data());
  if (copy.bytes == nullptr) abort();
  if (copy.size != block.size() || std::memcmp(copy.bytes, block.data(), block.size()) != 0) abort();
  std::free(copy.bytes);
  return 0;
}
