// Who holds a range of I/O ports, read from the text of /proc/ioports.
// posix: plain text parsing, no system calls.
#include "host/posix/io_ports.h"

namespace {

// The kernel writes one line an entry: two blanks a level of nesting, the first and last
// port in hexadecimal (four digits each here, eight in a wider space), " : " and the name of
// whoever asked for them.
struct Entry {
  bool parsed;
  size_t depth;  // blanks before the range
  uint32_t first;
  uint32_t last;
  size_t name_offset;
  size_t name_length;
};

// The kernel writes the addresses in lower case; 16 for any other byte.
unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  return 16;
}

// One to eight hexadecimal digits at `at`, which moves past them.
bool read_hex(const char* text, size_t end, size_t& at, uint32_t& value) {
  size_t start = at;
  for (value = 0; at < end && at - start < 8 && hex_value(text[at]) < 16; ++at) value = value * 16 + hex_value(text[at]);
  return at > start;
}

// Whether `literal` stands at `at`, which then moves past it.
bool take(const char* text, size_t end, size_t& at, const char* literal) {
  size_t i = at;
  for (; *literal != 0; ++literal, ++i) {
    if (i == end || text[i] != *literal) return false;
  }
  at = i;
  return true;
}

// The entry on the line from `begin` to `end`; not parsed when the line is of another form.
Entry parse_entry(const char* text, size_t begin, size_t end) {
  Entry entry{};
  size_t at = begin;
  while (at < end && text[at] == ' ') ++at;
  entry.depth = at - begin;
  if (!read_hex(text, end, at, entry.first) || !take(text, end, at, "-") || !read_hex(text, end, at, entry.last) ||
      !take(text, end, at, " : ")) {
    return Entry{};
  }
  entry.name_offset = at;
  entry.name_length = end - at;
  entry.parsed = true;
  return entry;
}

size_t line_end(const char* text, size_t length, size_t begin) {
  while (begin < length && text[begin] != '\n') ++begin;
  return begin;
}

}  // namespace

PortHolder find_port_holder(const char* text, size_t length, uint16_t first, uint16_t last) {
  PortHolder holder{};  // free
  bool any_entry = false;
  bool any_address = false;
  // Each entry is judged once the next one shows whether it nests inside it.
  Entry pending{};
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
  judge_pending(Entry{});
  if (any_entry && !any_address) {
    PortHolder hidden{};
    hidden.kind = PortHolder::Kind::kHidden;
    return hidden;
  }
  return holder;
}
