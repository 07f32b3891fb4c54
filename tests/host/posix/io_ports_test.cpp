// Who holds the mixer's ports, as /proc/ioports tells it.
#include "host/posix/io_ports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The file as root sees it in QEMU's PC with the SB16 driver loaded (shortened).
const std::string kRootView =
    "0000-0cf7 : PCI Bus 0000:00\n"
    "  0000-001f : dma1\n"
    "  0020-0021 : pic1\n"
    "  0220-022f : SoundBlaster\n"
    "  0290-0297 : it87\n"
    "  0388-038b : SoundBlaster FM\n"
    "  03f8-03ff : serial\n"
    "  0600-063f : 0000:00:01.3\n"
    "    0600-0603 : ACPI PM1a_EVT_BLK\n"
    "    0604-0605 : ACPI PM1a_CNT_BLK\n"
    "  0700-070f : 0000:00:01.3\n"
    "0cf8-0cff : PCI conf1\n"
    "0d00-ffff : PCI Bus 0000:00\n"
    "  afe0-afe3 : ACPI GPE0_BLK\n";

// An entry inside a bus window, which makes the window a container.
const std::string kSerial = "  03f8-03ff : serial\n";

// The same file as anyone but root sees it: the entries and their nesting, no addresses.
std::string hidden(const std::string& root_view) {
  std::string text = root_view;
  for (size_t at = 0; (at = text.find_first_of("0123456789abcdef", at)) != std::string::npos;) {
    size_t colon = text.find(" : ", at);
    size_t line_end = text.find('\n', at);
    if (colon == std::string::npos || colon > line_end) break;
    text.replace(at, colon - at, "0000-0000");
    at = text.find('\n', at);
    if (at == std::string::npos) break;
  }
  return text;
}

struct Seen {
  PortHolder::Kind kind;
  std::string name;
  uint32_t first;
  uint32_t last;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << static_cast<int>(seen.kind) << " '" << seen.name << "' " << std::hex << seen.first << "-" << seen.last;
}

Seen seen_in(const char* text, size_t length, uint16_t first, uint16_t last) {
  PortHolder holder = find_port_holder(text, length, first, last);
  std::string name = holder.kind == PortHolder::Kind::kHeld ? std::string(text + holder.name_offset, holder.name_length) : "";
  return Seen{holder.kind, name, holder.first, holder.last};
}

// The file's text is read from a buffer of its own size, where a read past its end is a
// fault the address sanitizer reports, and again with bytes after it that would count as
// an entry's digits, blanks or name if read: both must give the same holder.
Seen holder_of(const std::string& text, uint16_t first, uint16_t last) {
  std::vector<char> exact(text.begin(), text.end());
  Seen seen = seen_in(exact.data(), exact.size(), first, last);
  std::string followed = text + "f  0220-022f : past the end\n";
  EXPECT_EQ(seen_in(followed.data(), text.size(), first, last), seen) << "bytes past the end were read";
  return seen;
}

constexpr PortHolder::Kind kFree = PortHolder::Kind::kFree;
constexpr PortHolder::Kind kHeld = PortHolder::Kind::kHeld;
constexpr PortHolder::Kind kHidden = PortHolder::Kind::kHidden;

TEST(FindPortHolder, AnEntryWithNothingInsideItHoldsItsPorts) {
  struct Row {
    const char* why;
    std::string text;
    uint16_t first;
    Seen seen;
  };
  const Row rows[] = {
      {"the driver's ports", kRootView, 0x224, {kHeld, "SoundBlaster", 0x220, 0x22F}},
      {"every digit of the range counts", kRootView, 0x296, {kHeld, "it87", 0x290, 0x297}},
      {"the pair's second port is the entry's first", kRootView, 0x21F, {kHeld, "SoundBlaster", 0x220, 0x22F}},
      {"the pair's first port is the entry's last", kRootView, 0x22F, {kHeld, "SoundBlaster", 0x220, 0x22F}},
      // The bus window holds the ports between its entries for no one.
      {"inside a bus window, between its entries", kRootView, 0x244, {kFree, "", 0, 0}},
      {"just after an entry", kRootView, 0x230, {kFree, "", 0, 0}},
      {"just before an entry", kRootView, 0x21E, {kFree, "", 0, 0}},
      // A device's window with entries inside is a container too; one without holds.
      {"a container two levels deep", kRootView, 0x620, {kFree, "", 0, 0}},
      {"inside a container's entry", kRootView, 0x604, {kHeld, "ACPI PM1a_CNT_BLK", 0x604, 0x605}},
      {"a device's window with nothing inside", kRootView, 0x704, {kHeld, "0000:00:01.3", 0x700, 0x70F}},
      {"a top-level entry", kRootView, 0xCFC, {kHeld, "PCI conf1", 0xCF8, 0xCFF}},
      {"the last entry of the file", kRootView, 0xAFE2, {kHeld, "ACPI GPE0_BLK", 0xAFE0, 0xAFE3}},
      {"the last entry, no line end after it", "0000-0cf7 : PCI Bus 0000:00\n  0220-022f : SoundBlaster", 0x224,
       {kHeld, "SoundBlaster", 0x220, 0x22F}},
      {"an empty file", "", 0x224, {kFree, "", 0, 0}},
      {"a last line of digits alone, no line end after it", "0000-0cf7 : PCI Bus 0000:00\n  0220-022f", 0x224,
       {kHeld, "PCI Bus 0000:00", 0, 0xCF7}},
      {"a last line of blanks alone, no line end after it", "0000-0cf7 : PCI Bus 0000:00\n  ", 0x224,
       {kHeld, "PCI Bus 0000:00", 0, 0xCF7}},
      {"the file's first byte counts", "1220-122f : other\n", 0x224, {kFree, "", 0, 0}},
      {"each line's first byte counts", "0000-01ff : low\n1220-122f : other\n", 0x224, {kFree, "", 0, 0}},
      {"a lone bus window with nothing inside holds", "0000-ffff : PCI Bus 0000:00\n", 0x224,
       {kHeld, "PCI Bus 0000:00", 0, 0xFFFF}},
      // A line of another form is skipped: the entries around it still nest.
      {"a foreign line between a window and its entry",
       "0000-0cf7 : PCI Bus 0000:00\n\n  0220-022f : SoundBlaster\n", 0x300, {kFree, "", 0, 0}},
      // Lines that are no entry, though they hold the ports' digits: none holds anything.
      {"a range with a byte that is no digit", "0000-0cf7 : PCI Bus 0000:00\n  0220-022_ : odd\n" + kSerial,
       0x224, {kFree, "", 0, 0}},
      // Where the kernel's space of ports is wider, it writes eight digits.
      {"eight digits", "00000000-0000ffff : PCI Bus 0000:00\n  00000220-0000022f : SoundBlaster\n", 0x224,
       {kHeld, "SoundBlaster", 0x220, 0x22F}},
      {"a range without its first number", "0000-0cf7 : PCI Bus 0000:00\n  -022f : odd\n" + kSerial, 0x224,
       {kFree, "", 0, 0}},
      {"a range joined by a blank", "0000-0cf7 : PCI Bus 0000:00\n  0220 022f : odd\n" + kSerial, 0x224,
       {kFree, "", 0, 0}},
      {"a name after another separator", "0000-0cf7 : PCI Bus 0000:00\n  0220-022f - odd\n" + kSerial, 0x224,
       {kFree, "", 0, 0}},
      {"a number of nine digits", "0000-0cf7 : PCI Bus 0000:00\n  000000220-00000022f : wide\n" + kSerial, 0x224,
       {kFree, "", 0, 0}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(holder_of(row.text, row.first, static_cast<uint16_t>(row.first + 1)), row.seen);
  }
}

TEST(FindPortHolder, AddressesHiddenFromThisProcess) {
  std::string view = hidden(kRootView);
  ASSERT_EQ(view.substr(0, 47), "0000-0000 : PCI Bus 0000:00\n  0000-0000 : dma1\n");
  ASSERT_EQ(view.find("0220"), std::string::npos) << view;
  // Whatever the ports, nothing can be told: not even that they are free.
  for (uint16_t first : {uint16_t{0x224}, uint16_t{0x244}, uint16_t{0x21F}}) {
    SCOPED_TRACE(first);
    EXPECT_EQ(holder_of(view, first, static_cast<uint16_t>(first + 1)).kind, kHidden);
  }
  // One entry with an address shows that the addresses are not hidden, even one whose
  // range starts at port 0.
  EXPECT_EQ(holder_of("0000-0000 : reserved\n0220-022f : SoundBlaster\n", 0x224, 0x225).kind, kHeld);
  EXPECT_EQ(holder_of("0000-0000 : reserved\n0000-001f : dma1\n", 0x224, 0x225).kind, kFree);
  // Nor does an entry without one after them hide them again.
  EXPECT_EQ(holder_of("0220-022f : SoundBlaster\n0000-0000 : reserved\n", 0x224, 0x225).kind, kHeld);
}

}  // namespace
