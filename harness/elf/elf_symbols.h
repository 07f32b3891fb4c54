// The symbols of a linked 32-bit ELF file, by name: addresses that a flat DOS image no
// longer holds.
#pragma once

#include <cstdint>
#include <map>
#include <string>

/// Every named symbol of the ELF file at `path` with its value; empty when the file cannot
/// be read or is no 32-bit little-endian ELF file with a symbol table.
std::map<std::string, uint32_t> elf_symbols(const std::string& path);
