// Whole files as byte strings.
// native: may use the C and C++ libraries.
#include "harness/native/files.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>

// Moves whole files through binary streams and makes temporary folders; an unreadable file and an
// empty one read alike.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Flushing first brings out write errors that buffered bytes would still hide.
  return static_cast<bool>(out.flush());
}

std::string make_temporary_folder(const std::string& prefix) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the X's in place, so on success pattern holds the folder's real name.
  return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}
