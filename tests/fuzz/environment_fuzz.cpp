// Environment lookup over arbitrary blocks: the value found is an entry's tail after
// "BLASTER=", inside the block.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "host/environment.h"

namespace {

uint8_t read_byte(const void* context, uint32_t offset) {
  return static_cast<const uint8_t*>(context)[offset];
}

const uint8_t kName[] = "BLASTER";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteBlock block{read_byte, data, static_cast<uint32_t>(size)};
  ValueSpan span = find_environment_value(block, text_of(kName));
  if (!span.found) return 0;
  if (span.offset < 8 || span.offset + span.length > size) abort();
  uint32_t entry = span.offset - 8;
  if (std::memcmp(data + entry, "BLASTER=", 8) != 0) abort();
  if (entry != 0 && data[entry - 1] != 0) abort();  // names start entries only
  if (std::memchr(data + span.offset, 0, span.length) != nullptr) abort();
  return 0;
}
