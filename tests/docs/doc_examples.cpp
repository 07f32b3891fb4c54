// Reading the example blocks out of a document's text.
#include "tests/docs/doc_examples.h"

#include <sstream>

namespace {

// Splits a document into lines, looks for heading lines and reads the rows below each one up to a
// blank line. The positions of the heading's words become the column bounds by which a row is cut
// into cells. A row that fits its block's form becomes an example, and one that does not is kept
// as unreadable so that the caller can report it. A second entry point skips the columns and
// returns the lines under a given heading.
const std::string kTailHeading[] = {"You type", "Level set"};
const std::string kBlasterHeading[] = {"The line in AUTOEXEC.BAT", "Address", "Notice"};
const std::string kCommand = "PIPVOL";
const std::string kSet = "SET BLASTER=";

std::string trimmed_right(const std::string& s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string::npos ? "" : s.substr(0, end + 1);
}

std::string trimmed(const std::string& s) {
  std::string right = trimmed_right(s);
  size_t start = right.find_first_not_of(' ');
  return start == std::string::npos ? "" : right.substr(start);
}

// The columns at which `line` holds the heading's words in order, the first word after
// blanks alone, with blanks between them; empty when it is not that heading.
template <size_t N>
std::vector<size_t> heading_columns(const std::string& line, const std::string (&words)[N]) {
  std::vector<size_t> columns;
  size_t at = line.find_first_not_of(' ');
  for (const std::string& word : words) {
    // The npos test must come first, since compare throws when its start lies past the end of the
    // line.
    if (at == std::string::npos || line.compare(at, word.size(), word) != 0) return {};
    // Rejects a word that touches the one before it. From the second word on, at is above 0, so at
    // - 1 is a valid index.
    if (!columns.empty() && line[at - 1] != ' ') return {};
    columns.push_back(at);
    at = line.find_first_not_of(' ', at + word.size());
  }
  // Text after the last word means this is not the heading but a line that starts like it.
  if (at != std::string::npos) return {};
  return columns;
}

// The text of `line` from column `from` up to column `to` (or its end), blanks at the
// end taken off. Empty when the line is too short.
std::string cell(const std::string& line, size_t from, size_t to = std::string::npos) {
  if (line.size() <= from) return "";
  // Only the end is trimmed, so "PIPVOL    2" keeps its four inner blanks for the tail. Blanks
  // typed at the end cannot be told from column padding and are lost.
  return trimmed_right(line.substr(from, to == std::string::npos ? to : to - from));
}

bool blank_before(const std::string& line, size_t column) {
  // On a line of blanks the search gives npos, which is at least any column, so such a line passes
  // if it is long enough.
  return line.size() >= column && line.find_first_not_of(' ') >= column;
}

bool read_tail_row(const std::string& line, const std::vector<size_t>& columns, TailExample& example) {
  std::string typed = cell(line, columns[0], columns[1]);
  std::string level = trimmed(cell(line, columns[1]));
  if (!blank_before(line, columns[0]) || typed.compare(0, kCommand.size(), kCommand) != 0) return false;
  // A character in the last column of the first would run into the second unseen.
  if (line.size() > columns[1] && line[columns[1] - 1] != ' ') return false;
  // The example may be partly filled when a later check fails, so callers must use it only after a
  // true result.
  example.tail = typed.substr(kCommand.size());
  // Rejects a longer word that merely starts with the command name.
  if (!example.tail.empty() && example.tail[0] != ' ') return false;
  if (level.compare(0, 4, "none") == 0) {
    example.level = kUsageText;
  } else if (!level.empty() && level[0] >= '0' && level[0] <= '3' &&
             (level.size() == 1 || level[1] == ',' || level[1] == ':')) {
    example.level = level[0] - '0';
  } else {
    return false;
  }
  return true;
}

bool read_blaster_row(const std::string& line, const std::vector<size_t>& columns,
                      BlasterExample& example) {
  std::string set = cell(line, columns[0], columns[1]);
  std::string address = trimmed(cell(line, columns[1], columns[2]));
  std::string notice = trimmed(cell(line, columns[2]));
  if (!blank_before(line, columns[0]) || set.compare(0, kSet.size(), kSet) != 0) return false;
  for (size_t boundary : {columns[1], columns[2]}) {
    if (line.size() > boundary && line[boundary - 1] != ' ') return false;
  }
  // Exactly three upper-case hexadecimal digits, so stoul cannot throw and the largest result,
  // 0xFFF, fits in 16 bits.
  if (address.size() != 3 || address.find_first_not_of("0123456789ABCDEF") != std::string::npos) {
    return false;
  }
  // A row without a notice must say so with "-"; an empty cell makes it unreadable.
  if (notice.empty()) return false;
  example.value = set.substr(kSet.size());
  example.base_port = static_cast<uint16_t>(std::stoul(address, nullptr, 16));
  example.notice = notice == "-" ? "" : notice;
  return true;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // With CR LF line ends, a leftover CR would make an empty line look filled, and the block
    // would not end there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

DocExamples read_doc_examples(const std::string& text) {
  std::vector<std::string> lines = lines_of(text);
  DocExamples examples;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<size_t> tail_columns = heading_columns(lines[i], kTailHeading);
    std::vector<size_t> blaster_columns = heading_columns(lines[i], kBlasterHeading);
    if (tail_columns.empty() && blaster_columns.empty()) continue;
    (tail_columns.empty() ? examples.blaster_blocks : examples.tail_blocks)++;
    // Starts below the heading and stops at the blank line, which the outer loop then steps over.
    // A heading that follows a row with no blank line between them is read as a row.
    for (++i; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
      const std::string& line = lines[i];
      TailExample tail{line, "", 0};
      BlasterExample blaster{line, "", 0, ""};
      // The column test also guards the reader, which indexes into the columns without checking
      // their size.
      if (!tail_columns.empty() && read_tail_row(line, tail_columns, tail)) {
        examples.tails.push_back(tail);
      } else if (!blaster_columns.empty() && read_blaster_row(line, blaster_columns, blaster)) {
        examples.blasters.push_back(blaster);
      } else {
        examples.unreadable.push_back(line);
      }
    }
  }
  return examples;
}

std::vector<std::vector<std::string>> read_typed_blocks(const std::string& text, const std::string& heading) {
  std::vector<std::string> lines = lines_of(text);
  std::vector<std::vector<std::string>> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (trimmed(lines[i]) != heading) continue;
    // Added before any line is read, so a heading with nothing below it still counts as an empty
    // block.
    blocks.emplace_back();
    for (++i; i < lines.size() && !trimmed(lines[i]).empty(); ++i) {
      // The loop condition has ruled out blank lines, so the search finds a character. Blanks at
      // the end are kept.
      blocks.back().push_back(lines[i].substr(lines[i].find_first_not_of(' ')));
    }
  }
  return blocks;
}
