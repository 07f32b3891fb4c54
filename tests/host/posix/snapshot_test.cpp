// The native start-up's snapshot: the command tail that the arguments make and the
// environment block, each checked for its bytes and for writing nothing outside its area.
#include "host/posix/snapshot.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/command_tail.h"

namespace {

using namespace std::string_literals;

// A null-ended list of C strings as main and environ give them, over `strings`; `first`,
// when given, comes before them as argv[0] does.
class StringList {
 public:
  StringList(const std::vector<std::string>& strings, const char* first = nullptr) : storage_(strings) {
    if (first != nullptr) pointers_.push_back(const_cast<char*>(first));
    for (std::string& s : storage_) pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
  }
  int count() const { return static_cast<int>(pointers_.size() - 1); }
  char** get() { return pointers_.data(); }

 private:
  std::vector<std::string> storage_;
  std::vector<char*> pointers_;
};

constexpr uint8_t kUntouched = 0xA5;
constexpr size_t kGuardBytes = 16;

// The tail is laid out by hand in each row: a blank before every argument, the first 126
// bytes of that, then the carriage return.
TEST(BuildCommandTail, EachArgumentAfterABlankCutAt126Bytes) {
  const std::string x124(124, 'x'), x125(125, 'x'), x126(126, 'x'), x300(300, 'x');
  std::vector<std::string> pairs(43, "ab");
  std::string pairs_tail;
  for (int i = 0; i < 42; ++i) pairs_tail += " ab";
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    std::string tail;
  };
  const Row rows[] = {
      {"no arguments", {}, "\r"},
      {"a level", {"2"}, " 2\r"},
      {"two arguments", {"1", "2"}, " 1 2\r"},
      {"empty arguments are blanks", {"", ""}, "  \r"},
      {"blanks inside an argument stay", {"a  b "}, " a  b \r"},
      {"bytes as they are, no letter raised", {"l\xE9vel", "\x01\x7F"}, " l\xE9vel \x01\x7F\r"},
      {"an argument that fills the area", {x125}, " " + x125 + "\r"},
      {"an argument one byte too long", {x126}, " " + x125 + "\r"},
      // Hard: the area is full exactly where the next argument's blank would go.
      {"an argument that fills the area, then another", {x125, "y"}, " " + x125 + "\r"},
      {"a blank that fits, its argument not", {x124, "y"}, " " + x124 + " \r"},
      {"a level, a long argument, then another", {"2", x300, "y"}, " 2 " + x300.substr(0, 123) + "\r"},
      {"the area full after 42 short arguments, the 43rd dropped", pairs, pairs_tail + "\r"},
      {"200 empty arguments", std::vector<std::string>(200, ""), std::string(126, ' ') + "\r"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_LE(row.tail.size(), kRawCommandTailSize);
    StringList argv(row.arguments, "pipvol");
    // In an area of exactly its size, where the address checks of a sanitized build see
    // any write past it.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[kRawCommandTailSize]);
    std::memset(exact.get(), kUntouched, kRawCommandTailSize);
    build_command_tail(argv.count(), argv.get(), exact.get());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(exact.get()), row.tail.size()), row.tail);
    // In an area with guard bytes after it, which a plain build sees: nothing after the
    // carriage return is written, inside the area or past it.
    std::vector<uint8_t> guarded(kRawCommandTailSize + kGuardBytes, kUntouched);
    build_command_tail(argv.count(), argv.get(), guarded.data());
    EXPECT_EQ(std::string(guarded.begin(), guarded.begin() + static_cast<long>(row.tail.size())), row.tail);
    for (size_t at = row.tail.size(); at < guarded.size(); ++at) {
      EXPECT_EQ(guarded[at], kUntouched) << "byte " << at << " written";
    }
  }
}

// The block is laid out by hand in each row: the non-empty entries in order, each with its
// NUL.
TEST(CopyEnvironment, NonEmptyEntriesInOrderEachWithItsNul) {
  const std::string long_entry = "BLASTER=" + std::string(70000, 'x');
  // Many short entries: a size counted a byte off for each is hundreds of bytes off in all,
  // more than malloc's rounding hides.
  std::vector<std::string> many(200, "A=1");
  std::string many_block;
  for (int i = 0; i < 200; ++i) many_block += "A=1\0"s;
  struct Row {
    const char* name;
    std::vector<std::string> entries;
    std::string block;
  };
  const Row rows[] = {
      {"no entries", {}, ""},
      {"one entry", {"BLASTER=A220 I5 D1 T3"}, "BLASTER=A220 I5 D1 T3\0"s},
      {"order and repeats kept", {"B=2", "A=1", "B=3"}, "B=2\0A=1\0B=3\0"s},
      // A DOS block would end at the first empty entry; a list goes on past it.
      {"empty entries skipped", {"", "A=1", "", "", "B="}, "A=1\0B=\0"s},
      {"empty entries alone", {"", ""}, ""},
      {"an entry without '=' kept as it is", {"NAME", "=x"}, "NAME\0=x\0"s},
      {"an entry longer than 16 bits count", {long_entry}, long_entry + "\0"s},
      {"two hundred short entries", many, many_block},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StringList entries(row.entries);
    RawBlock block = copy_environment(entries.get());
    ASSERT_NE(block.bytes, nullptr);
    EXPECT_EQ(block.size, row.block.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.bytes), block.size), row.block);
    // Sized from the entries, each with its NUL, with a few bytes to spare: a size counted
    // wrong can ask for gigabytes, which a memory limit refuses, and the run would then see
    // no environment at all.
    size_t entry_bytes = 0;
    for (const std::string& entry : row.entries) entry_bytes += entry.size() + 1;
    EXPECT_LE(malloc_usable_size(block.bytes), entry_bytes + 64);
    // And it holds what was written into it: one asked for short of its entries is written
    // past its end, which only the sanitizers would report.
    EXPECT_GE(malloc_usable_size(block.bytes), row.block.size());
    std::free(block.bytes);
  }
}

// Each entry is read up to its NUL and no further: one that ends where readable memory
// ends, right before a page that may not be read, is copied whole, where a read of one
// byte more would stop the run.
TEST(CopyEnvironment, ReadsNoByteAfterAnEntrysNul) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* area = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  char* pages = static_cast<char*>(area);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);
  const char kEntry[] = "BLASTER=A220 I5 D1 T3";
  char* entry = pages + page - sizeof kEntry;
  memcpy(entry, kEntry, sizeof kEntry);
  char* entries[] = {entry, nullptr};
  RawBlock block = copy_environment(entries);
  ASSERT_NE(block.bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.bytes), block.size), std::string(kEntry, sizeof kEntry));
  std::free(block.bytes);
  munmap(area, 2 * page);
}

}  // namespace
