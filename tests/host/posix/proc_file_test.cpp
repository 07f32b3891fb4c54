// Whole files read into memory of their own size: the /proc readers' one way in.
#include "host/posix/proc_file.h"

#include <gtest/gtest.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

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

// `length` bytes that differ from one position to the next, so that a piece read twice,
// left out or put in the wrong place shows.
std::string numbered_bytes(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return bytes;
}

// Reads `path` and returns what came, checking the length against the bytes and that no
// descriptor stays open.
std::string read_back(const std::string& path, long& result) {
  int free_before = dup(STDERR_FILENO);  // the lowest free descriptor, given back at once
  close(free_before);
  char* bytes = reinterpret_cast<char*>(1);
  result = read_whole_file(path.c_str(), &bytes);
  int free_after = dup(STDERR_FILENO);
  close(free_after);
  EXPECT_EQ(free_after, free_before) << "the file was left open";
  std::string got;
  if (result >= 0) {
    EXPECT_NE(bytes, nullptr);
    if (bytes != nullptr) got.assign(bytes, static_cast<size_t>(result));
  } else {
    EXPECT_EQ(bytes, nullptr);
  }
  free(bytes);
  return got;
}

// Whatever the length: around the first room of 4 KiB and its doublings, and far beyond
// any fixed buffer (a card list of many cards has more than 16 KiB).
TEST(ReadWholeFile, TheWholeFileWhateverItsLength) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  for (size_t length : {size_t{0}, size_t{1}, size_t{57}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192},
                        size_t{16 * 1024 + 1}, size_t{1024 * 1024 + 3}}) {
    SCOPED_TRACE(length);
    const std::string bytes = numbered_bytes(length);
    const std::string file = folder.path + "/file";
    ASSERT_TRUE(write_file(file, bytes));
    long result = -1;
    std::string got = read_back(file, result);
    EXPECT_EQ(result, static_cast<long>(length));
    EXPECT_TRUE(got == bytes) << "the bytes read differ from the file's";
  }
}

#ifndef PIPVOL_ALLOCATOR_ENDS_ON_FAILURE
// Memory that runs out while the file is read: no part of the file is taken for the whole.
// In a child whose data may grow 8 MiB past what it holds, a file of 64 MiB (of holes,
// which take no disk) cannot be read.
TEST(ReadWholeFile, MemoryThatRunsOutIsAnError) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string file = folder.path + "/large";
  int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0) << strerror(errno);
  ASSERT_EQ(ftruncate(fd, 64 << 20), 0) << strerror(errno);
  close(fd);
  pid_t child = fork();
  ASSERT_GE(child, 0) << strerror(errno);
  if (child == 0) {
    // VmData: the data this process holds, in kB.
    std::string status = read_file("/proc/self/status");
    size_t at = status.find("VmData:");
    if (at == std::string::npos) _exit(10);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = std::stoul(status.substr(at + 7)) * 1024 + (8 << 20);
    if (setrlimit(RLIMIT_DATA, &limit) != 0) _exit(11);
    char* bytes = reinterpret_cast<char*>(1);
    long result = read_whole_file(file.c_str(), &bytes);
    _exit(result == -ENOMEM && bytes == nullptr ? 0 : result >= 0 ? 12 : 13);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10, 11: no limit set; 12: the read succeeded; 13: another error";
}
#endif

TEST(ReadWholeFile, WhyAFileCannotBeRead) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  struct Row {
    const char* why;
    std::string path;
    long result;
  };
  const Row rows[] = {
      {"no such file", folder.path + "/none", -ENOENT},
      {"a folder", folder.path, -EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    long result = 0;
    read_back(row.path, result);
    EXPECT_EQ(result, row.result);
  }
}

// /proc hands a file out a page at a time; a pipe hands it out as it is written. Either
// way the pieces join up, also across the room's first growth. The writer is a process of
// its own, so that its descriptor, which the kernel takes as soon as its open starts to wait
// for the reader, is never among those read_back counts.
TEST(ReadWholeFile, JoinsThePiecesOfAFileThatComesInPieces) {
  Folder folder;
  ASSERT_FALSE(folder.path.empty());
  const std::string fifo = folder.path + "/pieces";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << strerror(errno);
  const std::string bytes = numbered_bytes(3000 * 3);
  pid_t writer = fork();
  ASSERT_GE(writer, 0) << strerror(errno);
  if (writer == 0) {
    int fd = open(fifo.c_str(), O_WRONLY);
    if (fd < 0) _exit(1);
    for (size_t at = 0; at < bytes.size(); at += 3000) {
      if (write(fd, bytes.data() + at, 3000) != 3000) _exit(1);
      usleep(100000);  // the reader takes each piece alone
    }
    _exit(0);
  }
  long result = 0;
  std::string got = read_back(fifo, result);
  int status = 0;
  ASSERT_EQ(waitpid(writer, &status, 0), writer);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer could not write every piece";
  EXPECT_EQ(result, static_cast<long>(bytes.size()));
  EXPECT_TRUE(got == bytes) << "the pieces joined differ from those written";
}

}  // namespace
