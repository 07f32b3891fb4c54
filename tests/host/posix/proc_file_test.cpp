// Whole small files read into a buffer: the /proc readers' one way in.
#include "host/posix/proc_file.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include <filesystem>
#include <string>

#include "harness/native/files.h"

namespace {

struct Folder {
  Folder() : path(make_temporary_folder("pipvol-proc-file.")) {}
  ~Folder() {
    if (!path.empty()) std::filesystem::remove_all(path);
  }
  std::string path;
};

TEST(ReadWholeFile, TheWholeFileOrWhyNot) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string bytes = "0000-0cf7 : PCI Bus 0000:00\n  0220-022f : SoundBlaster\n";
  const std::string file = folder.path + "/ioports";
  ASSERT_TRUE(write_file(file, bytes));
  ASSERT_TRUE(write_file(folder.path + "/empty", ""));
  struct Row {
    const char* why;
    std::string path;
    size_t room;
    long result;
  };
  const Row rows[] = {
      {"room to spare", file, 4096, static_cast<long>(bytes.size())},
      {"exactly the room", file, bytes.size(), static_cast<long>(bytes.size())},
      {"one byte too many", file, bytes.size() - 1, -EFBIG},
      // The probe past the room reads one byte alone, whatever follows it.
      {"many bytes too many", file, bytes.size() / 2, -EFBIG},
      {"an empty file", folder.path + "/empty", 16, 0},
      {"no such file", folder.path + "/none", 16, -ENOENT},
      {"a folder", folder.path, 16, -EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::string buffer(row.room + 1, '\x7f');  // one byte past the room, which must stay
    int free_before = dup(STDERR_FILENO);  // the lowest free descriptor, given back at once
    close(free_before);
    EXPECT_EQ(read_whole_file(row.path.c_str(), buffer.data(), row.room), row.result);
    int free_after = dup(STDERR_FILENO);
    close(free_after);
    EXPECT_EQ(free_after, free_before) << "the file was left open";
    if (row.result > 0) {
      EXPECT_EQ(buffer.substr(0, static_cast<size_t>(row.result)), bytes);
    }
    EXPECT_EQ(buffer[row.room], '\x7f');
  }
}

// /proc hands a file out a page at a time; a pipe hands it out as it is written. Either
// way the pieces join up, and the room counts them all.
TEST(ReadWholeFile, JoinsThePiecesOfAFileThatComesInPieces) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string fifo = folder.path + "/pieces";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
  struct Row {
    const char* why;
    size_t room;
    long result;
  };
  const Row rows[] = {
      {"room to spare", 64, 6},
      {"one byte too few", 5, -EFBIG},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::thread writer([&] {
      int fd = open(fifo.c_str(), O_WRONLY);
      if (fd < 0) return;
      for (const char* piece : {"abc", "def"}) {
        if (write(fd, piece, 3) != 3) break;
        usleep(100000);  // the reader takes the first piece alone
      }
      close(fd);
    });
    std::string buffer(row.room + 1, '\x7f');
    long result = read_whole_file(fifo.c_str(), buffer.data(), row.room);
    writer.join();
    EXPECT_EQ(result, row.result);
    if (result > 0) {
      EXPECT_EQ(buffer.substr(0, static_cast<size_t>(result)), "abcdef");
    }
    EXPECT_EQ(buffer[row.room], '\x7f');
  }
}

}  // namespace
