// PIPVOL.COM run inside DOSBox through RUNPV.COM: case files out, results in.
// native: may use the C and C++ libraries and start processes.
#include "harness/dosbox/runpv_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "harness/native/files.h"
#include "harness/native/processors.h"

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 15]);
  }
  return text;
}

// Break checking before a run alternates down each case file, so that the end is seen
// giving back either setting.
int break_checking_before(const std::vector<DosCase>& cases, size_t index) {
  if (cases[index].break_checking != -1) return cases[index].break_checking;
  return index % 2 == 0 ? 1 : 0;
}

std::string case_file(const std::vector<DosCase>& cases, int card, int marker) {
  std::string text;
  char line[64];
  for (size_t index = 0; index < cases.size(); ++index) {
    const DosCase& c = cases[index];
    text += "CASE " + c.name + "\r\n";
    for (const std::string& entry : c.environment) text += "ENV " + hex(entry) + "\r\n";
    text += "TAIL " + hex(c.tail) + "\r\n";
    if (c.graphics_mode != 0) {
      std::snprintf(line, sizeof line, "GRAPHICS %X %X %X\r\n", c.graphics_mode, c.row, c.column);
      text += line;
    } else if (c.console) {
      std::snprintf(line, sizeof line, "SCREEN %X %X\r\n", c.row, c.column);
      text += line;
    } else {
      text += "OUT " + c.output_drive + c.name + ".OUT\r\n";
    }
    if (c.memory != 0) {
      std::snprintf(line, sizeof line, "MEM %X\r\n", c.memory);
      text += line;
    }
    if (c.key_ticks != 0) {
      std::snprintf(line, sizeof line, "KEYS %X %X\r\n", c.key_ticks, c.early_key_ticks);
      text += line;
    }
    std::snprintf(line, sizeof line, "BREAK %d\r\n", break_checking_before(cases, index));
    text += line;
    text += c.directives;
    std::snprintf(line, sizeof line, "MIXER %X %X\r\nRUN\r\n", card, marker);
    text += line;
  }
  return text;
}

std::map<std::string, DosRun> parse_results(const std::string& results,
                                            const std::map<std::string, std::string>& files) {
  std::map<std::string, DosRun> runs;
  std::istringstream in(results);
  std::string line;
  DosRun* run = nullptr;
  TextPage* page = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string word = line.substr(0, line.find(' '));
    std::string rest = line.size() > word.size() ? line.substr(word.size() + 1) : "";
    if (word == "START") {
      run = &runs[rest];  // known from here on, even if its record never comes
    } else if (word == "CASE") {
      run = &runs[rest];
      auto output = files.find(rest + ".OUT");
      if (output != files.end()) run->output = output->second;
    } else if (run == nullptr) {
      continue;
    } else if (word == "STARTED") {
      run->started = rest == "YES";
    } else if (word == "EXIT") {
      int status = std::stoi(rest, nullptr, 16);
      run->termination = status >> 8;
      run->exit_status = status & 0xFF;
    } else if (word == "BREAK") {
      run->break_flags = rest;
    } else if (word == "VECTORS") {
      // DOS points INT 22h at the EXEC call's return, so it may differ: RUNPV leaves it out
      // of SAME and lists every vector that differs after the word.
      run->vectors_same = rest.rfind("SAME", 0) == 0;
      run->changed_vectors = rest.substr(rest.find(' ') == std::string::npos ? rest.size() : rest.find(' ') + 1);
    } else if (word == "BIOSDATA") {
      std::istringstream offsets(rest);
      std::string offset;
      while (offsets >> offset) run->changed_bios_data.push_back(std::stoi(offset, nullptr, 16));
    } else if (word == "MEMORY") {
      run->memory_before = std::stoi(rest.substr(0, 4), nullptr, 16);
      run->memory_after = std::stoi(rest.substr(5, 4), nullptr, 16);
    } else if (word == "FAULTS") {
      std::istringstream counts(rest);
      std::string count;
      while (counts >> count) run->faults.push_back(std::stoi(count, nullptr, 16));
    } else if (word == "CURSOR") {
      run->cursor = rest;
    } else if (word == "MIXER") {
      run->mixer = std::stoi(rest, nullptr, 16);
    } else if (word == "KEYSLEFT") {
      run->keys_left = std::stoi(rest, nullptr, 16);
    } else if (word == "KEYCURSOR") {
      run->key_cursor = std::stoi(rest, nullptr, 16);
    } else if (word == "PIXELS") {
      run->lit_pixels = std::stoi(rest, nullptr, 16);
    } else if (word == "PATTERN") {
      run->pattern_changes = std::stoi(rest, nullptr, 16);
    } else if (word == "ROWPIXELS") {
      run->row_pixels = std::stoi(rest, nullptr, 16);
    } else if (word == "ROW") {
      run->rows.push_back(rest.substr(3));
    } else if (word == "PAGE") {
      page = &run->pages[std::stoi(rest.substr(0, 2), nullptr, 16)];
      page->cursor = rest.substr(3);
    } else if (word == "PROW" && page != nullptr) {
      page->rows.push_back(rest.substr(3));
    } else if (word == "PATTR" && page != nullptr) {
      page->attributes.push_back(rest.substr(3));
    } else if (word == "CALLER") {
      std::istringstream values(rest);
      std::string calls, saw, right;
      values >> calls >> saw >> right;
      run->caller_calls = std::stoi(calls, nullptr, 16);
      run->caller_saw = std::stoi(saw, nullptr, 16);
      run->caller_given_right = right == "01";
    } else if (word == "LASTWRITE") {
      std::istringstream values(rest);
      std::string checking, device;
      values >> checking >> device;
      run->checking_at_write = std::stoi(checking, nullptr, 16);
      run->device_at_write = std::stoi(device, nullptr, 16);
    } else if (word == "DEVICE") {
      std::istringstream values(rest);
      std::string before, after, at_caller, sets;
      values >> before >> after >> at_caller >> sets;
      run->device_before = std::stoi(before, nullptr, 16);
      run->device_after = std::stoi(after, nullptr, 16);
      run->device_at_caller = std::stoi(at_caller, nullptr, 16);
      run->device_sets = std::stoi(sets, nullptr, 16);
    } else if (word == "RETURN") {
      run->end_vector_home = rest.substr(0, 2) == "01";
      run->registers_back = rest.substr(3, 2) == "01";
    } else if (word == "AFTEREND") {
      run->calls_after_end = std::stoi(rest, nullptr, 16);
    } else if (word == "UNCHECKED") {
      run->unchecked_breaks = std::stoi(rest, nullptr, 16);
    } else if (word == "WAITING") {
      run->waiting_break = std::stoi(rest, nullptr, 16);
    } else if (word == "BLOCK") {
      run->block = std::stoi(rest, nullptr, 16);
    } else if (word == "END") {
      run->ended = true;
    }
  }
  return runs;
}

SessionResults run_session(const Session& session) {
  SessionResults results;
  DosboxStart start;
  start.machine = session.machine;
  start.files["PIPVOL.COM"] = read_file(PIPVOL_COM);
  start.files["RUNPV.COM"] = read_file(RUNPV_COM);
  std::string batch;
  size_t cases = 0;
  for (const CaseFile& file : session.files) {
    cases += file.cases.size();
    for (const DosCase& c : file.cases) {
      // Two cases whose names agree in their first eight characters would share an
      // output file.
      if (c.name.size() > 8) results.trouble += c.name + ": DOS keeps eight characters of a file name\n";
    }
    start.files[file.name + ".TXT"] = case_file(file.cases, session.machine.card, session.marker);
    batch += "VER SET " + file.dos_version + "\r\nRUNPV " + file.name + ".TXT " + file.name + ".RES\r\n";
  }
  batch += "VER SET 5 0\r\n";
  start.files["RUN.BAT"] = batch;
  start.commands = session.first_commands;
  // A batch file named at the prompt must be CALLed, or the commands after it never run.
  start.commands.push_back("CALL RUN.BAT");

  // A case takes some tens of milliseconds, a start a second or two more, so a start still
  // going after a few seconds more than that holds a case that hung: RUNPV has named it
  // in its results, with no record after the name. The margin is for a loaded machine.
  start.seconds = static_cast<int>(8 + cases / 8);
  auto began = std::chrono::steady_clock::now();
  DosboxEnd end = run_dosbox(start);
  results.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  results.files = end.files;

  for (const CaseFile& file : session.files) {
    auto found = end.files.find(file.name + ".RES");
    if (found == end.files.end()) continue;
    for (const auto& run : parse_results(found->second, end.files)) results.runs.insert(run);
    for (size_t i = 0; i < file.cases.size(); ++i) {
      auto run = results.runs.find(file.cases[i].name);
      if (run != results.runs.end()) run->second.break_requested = break_checking_before(file.cases, i);
    }
  }
  std::string hung;
  for (const auto& [name, run] : results.runs) {
    if (!run.ended) hung += " " + name;
  }
  if (!end.finished) {
    results.trouble +=
        "DOSBox did not finish" + (hung.empty() ? std::string() : "; started and never ended:" + hung) + "\n" + end.log;
  }
  // The cases that never had their turn get a fresh start, so that a hang costs only
  // the case that hung.
  if (end.finished || hung.empty()) return results;
  Session rest{{}, session.machine, session.marker, session.first_commands};
  for (const CaseFile& file : session.files) {
    CaseFile left{file.name, {}, file.dos_version};
    for (const DosCase& c : file.cases) {
      if (results.runs.count(c.name) == 0) left.cases.push_back(c);
    }
    if (!left.cases.empty()) rest.files.push_back(left);
  }
  if (rest.files.empty()) return results;
  SessionResults more = run_session(rest);
  for (const auto& run : more.runs) results.runs.insert(run);
  results.trouble += more.trouble;
  results.seconds += more.seconds;
  return results;
}

std::vector<SessionResults> run_sessions(const std::vector<Session>& sessions) {
  std::vector<SessionResults> results(sessions.size());
  // DOSBox runs as fast as its processor lets it: one DOSBox for every two processors this
  // process may use leaves the others to what else runs there.
  size_t workers = std::max(1u, usable_processors() / 2);
  workers = std::min(workers, sessions.size());
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (size_t i = 0; i < workers; ++i) {
    threads.emplace_back([&] {
      for (size_t at; (at = next++) < sessions.size();) results[at] = run_session(sessions[at]);
    });
  }
  for (std::thread& thread : threads) thread.join();
  return results;
}
