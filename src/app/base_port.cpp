// The base port for the run: BLASTER looked up, its notice written.
// portable: no OS headers, no assembly, no heap.
#include "app/base_port.h"

#include "app/blaster_value.h"
#include "host/host.h"

namespace {

const uint8_t kBlaster[] = "BLASTER";

}  // namespace

uint16_t select_base_port(uint16_t base_port) {
  BasePortChoice choice = base_port_from_value(read_environment_value(text_of(kBlaster)));
  if (!choice.has_notice) return choice.base_port;
  write_line(choice.notice);
  return base_port;
}
