// PIPVOL.COM's start-up in the 8086 interpreter, started as DOS starts a .COM program and
// answered by a DOS that knows only the calls of the start-up's refusal path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness/cpu8086/cpu_8086.h"

/// The version INT 21h function 30h reports. Major 0 stands for DOS 1 itself, which has no
/// function 30h and answers it, as every call it lacks, with AL = 0; major 1 for a DOS that
/// reports 1.x, as DOSBox's VER SET 1 0 makes it. Below 2, every call from 2Fh on but 30h
/// stops the run.
struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

/// The registers at the entry. DOS defines SP alone for the program (AX holds the FCB
/// drives' validity): what else MS-DOS leaves there is a habit that another DOS or a
/// loader need not share.
enum class EntryRegisters {
  kAsMsDos,  // AX = BX = 0, CX = 00FFh, DX = the segment, BP = 091Ch, SI = 0100h, DI = FFFEh
  kJunk,     // every one but SP junk
};

struct StartupSetup {
  std::vector<uint8_t> image;  // the .COM file, loaded at offset 100h
  Processor processor;
  DosVersion dos;
  uint16_t block_paragraphs;  // the program's memory block, its segment prefix included
  uint16_t stop_at;           // the run ends on reaching this offset
  EntryRegisters registers = EntryRegisters::kAsMsDos;
  uint16_t sp = 0xFFFE;       // as DOS sets it whatever the block's size; a loader may set it
                              // lower, inside the block
};

enum class Ending {
  kReachedStop,  // IP came to stop_at
  kExited,       // INT 21h function 4Ch
  kEnded,        // INT 20h
  kFailed,       // an instruction or DOS call the model does not know, or no end
};

struct StartupRun {
  Ending ending = Ending::kFailed;
  int exit_status = -1;  // kExited: the AL given to function 4Ch
  std::string output;    // everything function 09h wrote
  std::string failure;   // kFailed: why
  uint16_t sp = 0;       // at the end
  std::vector<uint16_t> writes;  // the offset of every byte the program wrote
};

/// Loads `setup.image` into a fresh segment behind a program segment prefix whose word at
/// offset 2 is the block's top, and runs it from 100h with `setup.sp` until it ends.
StartupRun run_startup(const StartupSetup& setup);
