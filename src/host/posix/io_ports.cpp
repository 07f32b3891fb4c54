// Who holds a range of I/O ports, read from the text of /proc/ioports.
// posix: plain text parsing, no system calls.
#include "host/posix/io_ports.h"

namespace {

// The kernel writes one line an entry: two blanks a level of nesting, the first and last
// port in hexadecimal (four digits each), " : " and the name of whoever asked for them.
struct Entry {
  bool parsed;
  size_t depth;  // blanks before the range
  uint32_t first;
  uint32_t last;
  size_t name_offset;
  size_t name_length;
};

// The kernel writes the addresses in lower case.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A hexadecimal number of one to eight digits at `at`, which moves past it.
bool read_hex(const char* text, size_t end, size_t& at, uint32_t& value) {
  size_t start = at;
  value = 0;
  while (at < end && at - start < 8 && hex_value(text[at]) >= 0) value = value * 16 + uint32_t(hex_value(text[at++]));
  return at > start && (at == end || hex_value(text[at]) < 0);
}

Entry parse_entry(const char* text, size_t begin, size_t end) {
  Entry entry{false, 0, 0, 0, 0, 0};
  size_t at = begin;
  while (at < end && text[at] == ' ') ++at;
  entry.depth = at - begin;
  if (!read_hex(text, end, at, entry.first) || at >= end || text[at++] != '-') return entry;
  if (!read_hex(text, end, at, entry.last)) return entry;
  if (end - at < 3 || text[at] != ' ' || text[at + 1] != ':' || text[at + 2] != ' ') return entry;
  entry.name_offset = at + 3;
  entry.name_length = end - entry.name_offset;
  entry.parsed = true;
  return entry;
}

size_t line_end(const char* text, size_t length, size_t begin) {
  while (begin < length && text[begin] != '\n') ++begin;
  return begin;
}

}  // namespace

PortHolder find_port_holder(const char* text, size_t length, uint16_t first, uint16_t last) {
  PortHolder holder{PortHolder::Kind::kFree, 0, 0, 0, 0};
  bool any_entry = false;
  bool any_address = false;
  // Each entry is judged once the next one shows whether it nests inside it.
  Entry pending{false, 0, 0, 0, 0, 0};
  auto judge_pending = [&](const Entry& next) {
    bool contains_others = next.parsed && next.depth > pending.depth;
    bool overlaps = pending.first <= last && pending.last >= first;
    if (pending.parsed && !contains_others && overlaps && holder.kind == PortHolder::Kind::kFree) {
      holder = PortHolder{PortHolder::Kind::kHeld, pending.name_offset, pending.name_length, pending.first,
                          pending.last};
    }
  };
  for (size_t begin = 0; begin < length;) {
    size_t end = line_end(text, length, begin);
    Entry entry = parse_entry(text, begin, end);
    begin = end + 1;
    if (!entry.parsed) continue;  // an empty or foreign line
    judge_pending(entry);
    any_entry = true;
    any_address = any_address || entry.first != 0 || entry.last != 0;
    pending = entry;
  }
  judge_pending(Entry{false, 0, 0, 0, 0, 0});
  if (any_entry && !any_address) return PortHolder{PortHolder::Kind::kHidden, 0, 0, 0, 0};
  return holder;
}
