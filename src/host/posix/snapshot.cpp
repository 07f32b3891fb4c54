// The native start-up's snapshot as DOS would give it: the arguments as a command tail,
// the environment as one block.
// posix: may use POSIX calls.
#include "host/posix/snapshot.h"

#include <stdlib.h>
#include <string.h>

#include "host/command_tail.h"

// A POSIX environment is a list, so an empty entry is skipped rather than taken as the
// end of the block.
RawBlock copy_environment(char** entries) {
  uint32_t size = 0;
  for (char** entry = entries; *entry != nullptr; ++entry) {
    size += static_cast<uint32_t>(strlen(*entry)) + 1;
  }
  // One byte more, so that an empty environment still gets a block: malloc(0) may give
  // a null pointer.
  RawBlock block{static_cast<uint8_t*>(malloc(size + 1)), 0};
  if (block.bytes == nullptr) return block;
  for (char** entry = entries; *entry != nullptr; ++entry) {
    uint32_t length = static_cast<uint32_t>(strlen(*entry));
    if (length == 0) continue;
    memcpy(block.bytes + block.size, *entry, length + 1);
    block.size += length + 1;
  }
  return block;
}

// The cut is at what the 127-byte area holds before its carriage return.
void build_command_tail(int argc, char** argv, uint8_t* raw) {
  uint16_t length = 0;
  constexpr uint16_t kRoom = kRawCommandTailSize - 1;
  for (int i = 1; i < argc && length < kRoom; ++i) {
    raw[length++] = ' ';
    for (const char* at = argv[i]; *at != 0 && length < kRoom; ++at) {
      raw[length++] = static_cast<uint8_t>(*at);
    }
  }
  raw[length] = '\r';
}
