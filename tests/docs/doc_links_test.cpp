// The links of README.md and CONTRIBUTING.md: each one to a heading names an anchor that
// GitHub gives a heading of the file it points to, each one to a file or folder of the
// checkout names one that is there, and README links the developer's guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/native/files.h"

namespace {

namespace fs = std::filesystem;

// A heading's text as GitHub renders it: code spans lose their backquotes, emphasis its
// marks, a link keeps its text.
std::string rendered(std::string text) {
  text = std::regex_replace(text, std::regex("\\[([^\\]]*)\\]\\([^)]*\\)"), "$1");
  std::string out;
  for (char c : text) {
    if (c != '`' && c != '*') out += c;
  }
  return out;
}

// GitHub's anchor for a heading: its rendered text in lower case, every character but a
// letter, a digit, an underscore, a hyphen or a blank dropped, each blank a hyphen; the
// second heading of the same anchor gets "-1", the third "-2".
std::string anchor(const std::string& heading, std::map<std::string, int>& seen) {
  std::string slug;
  for (char c : rendered(heading)) {
    const int code = static_cast<unsigned char>(c);
    if (std::isalnum(code) || c == '_' || c == '-') slug += static_cast<char>(std::tolower(code));
    else if (c == ' ') slug += '-';
  }
  const int earlier = seen[slug]++;
  return earlier == 0 ? slug : slug + "-" + std::to_string(earlier);
}

// The anchors of a Markdown text's headings, in order.
std::vector<std::string> anchors(const std::string& markdown) {
  std::vector<std::string> found;
  std::map<std::string, int> seen;
  std::istringstream in(markdown);
  bool fenced = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("```", 0) == 0) fenced = !fenced;
    std::smatch m;
    if (!fenced && std::regex_match(line, m, std::regex("#{1,6} +(.*?) *#* *"))) found.push_back(anchor(m[1], seen));
  }
  return found;
}

// The targets of a Markdown text's links, outside code spans and indented blocks.
std::vector<std::string> link_targets(const std::string& markdown) {
  std::vector<std::string> targets;
  std::istringstream in(markdown);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("    ", 0) == 0) continue;
    line = std::regex_replace(line, std::regex("`[^`]*`"), "``");
    const std::regex link("\\]\\(([^)\\s]+)\\)");
    for (std::sregex_iterator it(line.begin(), line.end(), link), end; it != end; ++it) targets.push_back((*it)[1]);
  }
  return targets;
}

TEST(DocLinks, AnchorsFollowGithubsRule) {
  struct Row {
    const char* heading;
    const char* anchor;
  };
  // Punctuation and code spans dropped, a slash inside a word too, case lowered.
  const Row rows[] = {
      {"The card's address: `BLASTER`", "the-cards-address-blaster"},
      {"On Linux: build/pipvol", "on-linux-buildpipvol"},
      {"What the level does, and where it is heard", "what-the-level-does-and-where-it-is-heard"},
      {"PIPVOL_TESTS and **more**", "pipvol_tests-and-more"},
      {"See [the manual](docs/pipvol.txt)", "see-the-manual"},
  };
  for (const Row& row : rows) {
    std::map<std::string, int> seen;
    EXPECT_EQ(anchor(row.heading, seen), row.anchor) << row.heading;
  }
  // The same heading twice.
  EXPECT_EQ(anchors("# Notes\n## Notes\n    # not a heading\n### Notes\n"),
            (std::vector<std::string>{"notes", "notes-1", "notes-2"}));
  EXPECT_EQ(link_targets("[a](#b) `[c](#d)` and [e](F.md#g)\n    [h](#i)\n"), (std::vector<std::string>{"#b", "F.md#g"}));
}

TEST(DocLinks, EveryLinkOfReadmeAndContributingResolves) {
  const fs::path source = PIPVOL_SOURCE_DIR;
  std::map<std::string, std::set<std::string>> headings;
  for (const char* name : {"README.md", "CONTRIBUTING.md"}) {
    const std::string text = read_file(source / name);
    ASSERT_FALSE(text.empty()) << "cannot read " << name;
    for (const std::string& a : anchors(text)) headings[name].insert(a);
  }
  for (const char* name : {"README.md", "CONTRIBUTING.md"}) {
    SCOPED_TRACE(name);
    const std::vector<std::string> targets = link_targets(read_file(source / name));
    EXPECT_FALSE(targets.empty());
    for (const std::string& target : targets) {
      SCOPED_TRACE(target);
      EXPECT_EQ(target.find("://"), std::string::npos) << "a link out of the checkout";
      const size_t hash = target.find('#');
      const std::string file = hash == 0 ? name : target.substr(0, hash);
      EXPECT_TRUE(fs::exists(source / file)) << file << " is not in the checkout";
      if (hash == std::string::npos) continue;
      ASSERT_EQ(headings.count(file), 1u) << "a heading link into " << file << ", whose headings are not read";
      EXPECT_EQ(headings[file].count(target.substr(hash + 1)), 1u) << file << " has no heading of that anchor";
    }
  }
  const std::vector<std::string> readme = link_targets(read_file(source / "README.md"));
  EXPECT_NE(std::find(readme.begin(), readme.end(), "CONTRIBUTING.md"), readme.end())
      << "README.md does not link the developer's guide";
}

}  // namespace
