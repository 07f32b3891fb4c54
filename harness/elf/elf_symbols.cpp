// Reads the symbol table of a 32-bit ELF file through its section headers.
#include "harness/elf/elf_symbols.h"

#include <elf.h>

#include <cstring>
#include <string>

#include "harness/native/files.h"

namespace {

// A copy of the `T` at `offset` of `file`; false when it does not lie inside.
template <typename T>
bool read_at(const std::string& file, uint64_t offset, T& value) {
  // Testing the offset first keeps the subtraction from wrapping: at offset 96 of a 100-byte file
  // 4 bytes remain, too few for a 16-byte symbol.
  if (offset > file.size() || file.size() - offset < sizeof(T)) return false;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return true;
}

}  // namespace

std::map<std::string, uint32_t> elf_symbols(const std::string& path) {
  const std::string file = read_file(path);
  std::map<std::string, uint32_t> symbols;
  Elf32_Ehdr header;
  if (!read_at(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return symbols;
  }
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf32_Shdr table, names;
    // The 64-bit sum cannot wrap back into the file, so a wild offset fails the bounds check; that
    // drops the symbols gathered so far.
    if (!read_at(file, header.e_shoff + uint64_t{i} * header.e_shentsize, table)) return {};
    if (table.sh_type != SHT_SYMTAB) continue;
    // A symbol table's sh_link is the section index of its string table.
    uint64_t names_header = header.e_shoff + uint64_t{table.sh_link} * header.e_shentsize;
    if (!read_at(file, names_header, names)) return {};
    // A partial last entry is left out: a size of 40 gives two 16-byte symbols.
    for (uint32_t at = 0; at + sizeof(Elf32_Sym) <= table.sh_size; at += sizeof(Elf32_Sym)) {
      Elf32_Sym symbol;
      if (!read_at(file, uint64_t{table.sh_offset} + at, symbol)) return {};
      uint64_t name = uint64_t{names.sh_offset} + symbol.st_name;
      if (symbol.st_name == 0 || symbol.st_name >= names.sh_size || name >= file.size()) continue;
      // The file's end bounds a name that has no closing NUL.
      size_t length = strnlen(file.data() + name, file.size() - name);
      // A name met again keeps its last value.
      symbols[std::string(file.data() + name, length)] = symbol.st_value;
    }
  }
  return symbols;
}
