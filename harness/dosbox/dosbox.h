// One start of DOSBox, headless: its configuration, the files of its drive C, the commands
// typed at its prompt, and the files it left. The one place that configures DOSBox.
// native: may use the C and C++ libraries and start processes.
#pragma once

#include <map>
#include <string>
#include <vector>

/// The emulated PC. "svga_s3" keeps the SB16 an SB16: on "cga" and "hercules" DOSBox
/// silently gives a lesser card, whose register 3Bh does not hold what is written.
struct DosboxMachine {
  std::string machine = "svga_s3";
  int card = 0x220;  // the SB16's base port: 0x220 to 0x2E0 in steps of 0x20
};

/// The bases at which DOSBox can put its SB16.
bool dosbox_can_emulate_card_at(int base);

/// DOSBox's configuration file for `machine`: no sound out, no PC speaker, fastest CPU.
std::string dosbox_configuration(const DosboxMachine& machine);

/// DOSBox 0.74 runs the first eleven commands given with -c and drops the rest, the
/// closing exit among them, so that it never ends.
constexpr size_t kMostTypedCommands = 11;
/// What run_dosbox() leaves of them: it gives three of its own.
constexpr size_t kMostDosboxCommands = kMostTypedCommands - 3;

struct DosboxStart {
  DosboxMachine machine;
  std::map<std::string, std::string> files;  // drive C: DOS file name, bytes
  std::vector<std::string> commands;         // typed at the prompt of drive C, in order: at most
                                             // kMostDosboxCommands (more go in a batch file)
  int seconds = 10;                          // a program that hangs keeps DOSBox going: it is killed after this
};

struct DosboxEnd {
  bool finished = false;                     // DOSBox ended by itself, within its time
  std::string log;                           // what DOSBox printed
  std::map<std::string, std::string> files;  // drive C afterwards, by host file name
};

/// Runs DOSBox once in a fresh folder that serves as drive C, then removes the folder.
/// More commands than DOSBox runs start nothing: the end says so in its log.
DosboxEnd run_dosbox(const DosboxStart& start);

/// DOSBox as a user has it: started in `home` with HOME pointing there, so that it reads
/// the configuration file there or, at its first start, writes its own default one; the
/// harness mounts nothing and adds no setting. Only the headless video and audio drivers
/// and PATH come from the harness's environment.
struct UserDosboxStart {
  std::string home;
  std::vector<std::string> commands;  // typed at its prompt, in order: at most kMostTypedCommands - 1
  int seconds = 30;
};

/// Runs that DOSBox once; the folders and files it made stay in `home`. More commands than
/// DOSBox runs start nothing: the end says so in its log.
DosboxEnd run_users_dosbox(const UserDosboxStart& start);

/// The configuration file DOSBox keeps in `home` (it names it after its version), or
/// empty when there is none.
std::string users_dosbox_configuration(const std::string& home);
