// The candidate table: numbers keep their meaning, and README, the man page and --help list
// exactly its rows.
#include "candidates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// The rows a document lists: each match of entry (numbers, then description) in the lines
// after the first line that holds start, up to the first other line. In roff the description
// is the line after the entry's request.
std::vector<CandidateListing> listed(const std::string& text, const std::string& start,
                                     const std::regex& entry, bool roff) {
  std::vector<CandidateListing> rows;
  size_t at = text.find(start);
  if (at == std::string::npos) return rows;
  at = text.find('\n', at) + 1;
  std::string line;
  std::string pending;  // a roff entry's numbers, waiting for its text line
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (roff) line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
    std::smatch m;
    if (!pending.empty()) {
      rows.push_back(CandidateListing{pending, line});
      pending.clear();
    } else if (std::regex_match(line, m, entry)) {
      if (roff) {
        pending = m[1];
      } else {
        rows.push_back(CandidateListing{m[1], m[2]});
      }
    } else if (roff && (line.rfind(".RS", 0) == 0 || line.rfind(".PD", 0) == 0)) {
      continue;  // layout requests around the entries
    } else if (!line.empty()) {
      break;
    }
  }
  return rows;
}

void expect_rows(const std::vector<CandidateListing>& got, const std::string& where) {
  const std::vector<CandidateListing> table = candidate_listing();
  ASSERT_EQ(got.size(), table.size()) << where << " lists another number of rows";
  for (size_t i = 0; i < table.size(); ++i) {
    EXPECT_EQ(got[i].numbers, table[i].numbers) << where << ", row " << i;
    EXPECT_EQ(got[i].description, table[i].description) << where << ", row " << i;
  }
}

std::string help_text() {
  std::string text;
  FILE* help = popen(ROUTER_BINARY " --help", "r");
  if (help == nullptr) return text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), help)) > 0) text.append(buffer, n);
  pclose(help);
  return text;
}

TEST(CandidateTable, DocumentsListEveryRow) {
  const std::string count = std::to_string(candidate_count());
  const std::string readme = file_text(ROUTER_SOURCE_DIR "/README.md");
  expect_rows(
      listed(readme, "The candidates, by number", std::regex(R"(  - ([0-9-]+): (.*))"), false),
      "README.md");
  EXPECT_NE(readme.find("`--quality K` (1 to " + count + ")"), std::string::npos);

  const std::string man = file_text(ROUTER_SOURCE_DIR "/docs/man/router.1");
  expect_rows(listed(man, "The candidates, by number", std::regex(R"(\.IP ([0-9-]+) 6)"), true),
              "router.1");
  EXPECT_NE(man.find("(K from 1 to " + count + ")"), std::string::npos);

  // --help wraps long descriptions; its rows are compared with the wrapping undone.
  std::string help = help_text();
  help = std::regex_replace(help, std::regex("\n {9}"), " ");
  expect_rows(listed(help, "Candidates of --quality", std::regex(R"(  ([0-9-]+) +(.*))"), false),
              "--help");
  EXPECT_NE(help.find("K from 1 to " + count + "."), std::string::npos);
}

// The names are part of the output (the quality line, the JSON document): a number that changed
// its candidate would change the bytes of every run that asks for it.
TEST(CandidateTable, NumbersKeepTheirCandidates) {
  const struct {
    int number;
    const char* name;
  } cases[] = {
      {0, "the specified run"},
      {1, "conflict budgets x4"},
      {2, "budgets x4, last ripped net may be ripped"},
      {3, "failed net first, budgets x4"},
      {4, "learnt congestion, budgets x4"},
      {5, "learnt congestion, failed net first, budgets x4"},
      {6, "reversed net order, budgets x4"},
      {7, "longest net first, budgets x4"},
      {8, "failed net first, budgets x16"},
      {9, "seed 9, cmp_net order, failed net first, budgets x4"},
      {10, "seed 10, reversed order, failed net first, budgets x4"},
      {63, "seed 63, cmp_net order, failed net first, budgets x4"},
  };
  ASSERT_GE(candidate_count(), 64);
  for (const auto& c : cases) EXPECT_EQ(candidate(c.number).name, c.name) << c.number;

  // Candidate 0 is the specified solve, drawing from the run's sequence; every other one draws
  // from a seed of its own.
  const Candidate specified = candidate(0);
  EXPECT_FALSE(specified.own_seed);
  EXPECT_EQ(specified.rounds.limit, 1);
  EXPECT_EQ(specified.strategy.budget_scale, 1);
  EXPECT_EQ(specified.strategy.order, Strategy::ORDER_SPECIFIED);
  EXPECT_FALSE(specified.strategy.rip_protected || specified.strategy.congestion);
  for (int c = 1; c < candidate_count(); ++c) EXPECT_TRUE(candidate(c).own_seed) << c;
  EXPECT_EQ(candidate(10).strategy.order, Strategy::ORDER_REVERSED);
  EXPECT_EQ(candidate(11).strategy.order, Strategy::ORDER_LONGEST_FIRST);
  EXPECT_EQ(candidate(5).rounds.limit, 8);
  EXPECT_TRUE(candidate(5).rounds.failed_net_first && candidate(5).strategy.congestion);
}

}  // namespace
