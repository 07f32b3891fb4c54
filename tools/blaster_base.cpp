// blaster_base VALUE: the base port PIPVOL takes from a BLASTER value, by PIPVOL's own
// code, and the notice it prints when the value gives none. Used by scripts/demo.
#include <stdio.h>
#include <string.h>

#include "app/blaster_value.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: blaster_base VALUE\n");
    return 2;
  }
  size_t length = strlen(argv[1]);
  // PIPVOL holds a value in a 16-bit count; the demo never passes one that long.
  if (length > 0xFFFF) return 2;
  BasePortChoice choice =
      base_port_from_value(Text{reinterpret_cast<const uint8_t*>(argv[1]), static_cast<uint16_t>(length)});
  // First line the base port in hex, second line the notice (empty when there is none).
  const char* notice = choice.has_notice ? reinterpret_cast<const char*>(choice.notice.bytes) : "";
  printf("%X\n%.*s\n", choice.base_port, choice.has_notice ? choice.notice.length : 0, notice);
  return 0;
}
