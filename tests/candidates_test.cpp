// The candidate table: numbers keep their meaning, and README, the man page and --help list
// exactly its rows.
#include "candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

enum Layout { MARKDOWN, ROFF, HELP };

// The numbers and description of a row as the layout writes it ("  - 3: text", ".IP 3 6" and
// the text on the next line, "  3      text"), or false for a line that is none.
bool row_of(Layout layout, const std::string& line, CandidateListing* row) {
  const std::string lead = layout == MARKDOWN ? "  - " : layout == ROFF ? ".IP " : "  ";
  if (line.compare(0, lead.size(), lead) != 0) return false;
  const size_t start = lead.size();
  const size_t end = line.find_first_not_of("0123456789-", start);
  if (end == start || end == std::string::npos) return false;
  row->numbers = line.substr(start, end - start);
  if (layout == MARKDOWN) {
    if (line.compare(end, 2, ": ") != 0) return false;
    row->description = line.substr(end + 2);
  } else if (layout == ROFF) {
    if (line.substr(end) != " 6") return false;
  } else {
    const size_t text = line.find_first_not_of(' ', end);
    if (text == end || text == std::string::npos) return false;
    row->description = line.substr(text);
  }
  return true;
}

// The rows a document lists in the lines after the first one that holds start, up to the first
// other line; blank lines are passed over. In roff the description is the line after the entry,
// "\-" stands for '-', and the layout requests around the entries are passed over too.
std::vector<CandidateListing> listed(const std::string& text, const std::string& start,
                                     Layout layout) {
  std::vector<CandidateListing> rows;
  std::istringstream in(text.substr(std::min(text.find(start), text.size())));
  std::string line;
  std::getline(in, line);
  bool pending = false;  // a roff entry waits for its text line
  while (std::getline(in, line)) {
    if (layout == ROFF) {
      for (size_t at = line.find("\\-"); at != std::string::npos; at = line.find("\\-", at))
        line.erase(at, 1);
    }
    CandidateListing row;
    if (pending) {
      rows.back().description = line;
      pending = false;
    } else if (row_of(layout, line, &row)) {
      rows.push_back(row);
      pending = layout == ROFF;
    } else if (line.empty() ||
               (layout == ROFF && (line.rfind(".RS", 0) == 0 || line.rfind(".PD", 0) == 0))) {
      continue;
    } else {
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
  expect_rows(listed(readme, "The candidates, by number", MARKDOWN), "README.md");
  EXPECT_NE(readme.find("`--quality K` (1 to " + count + ")"), std::string::npos);

  const std::string man = file_text(ROUTER_SOURCE_DIR "/docs/man/router.1");
  expect_rows(listed(man, "The candidates, by number", ROFF), "router.1");
  EXPECT_NE(man.find("(K from 1 to " + count + ")"), std::string::npos);

  // --help wraps long descriptions under their column; the rows are compared unwrapped.
  std::string help = help_text();
  for (size_t at = help.find("\n         "); at != std::string::npos;
       at = help.find("\n         ", at)) {
    help.replace(at, 10, " ");
  }
  expect_rows(listed(help, "Candidates of --quality", HELP), "--help");
  // The option's own text wraps at another column: its words are compared with the spaces
  // between them collapsed.
  std::string flat;
  for (char c : help) {
    const bool space = c == ' ' || c == '\n';
    if (!space || flat.empty() || flat.back() != ' ') flat += space ? ' ' : c;
  }
  EXPECT_NE(flat.find("K from 1 to " + count + "."), std::string::npos);

  // The JSON request records --quality K: the schema must take every K the router takes.
  const std::string schema = file_text(ROUTER_SOURCE_DIR "/docs/result.schema.json");
  EXPECT_NE(schema.find(
                "\"quality\": {\"type\": \"integer\", \"minimum\": 1, \"maximum\": " + count + ","),
            std::string::npos)
      << "docs/result.schema.json: the request's quality maximum is not " << count;
}

// --quality K takes the first K of one order: every number once, candidate 0 first (the others
// are measured against it), negotiation within --quality 8; the documents give the same order.
TEST(CandidateTable, QualityOrderHoldsEveryCandidateOnce) {
  const int count = candidate_count();
  const std::vector<int> all = quality_candidates(count);
  ASSERT_EQ(static_cast<int>(all.size()), count);
  EXPECT_EQ(all[0], 0);
  std::vector<int> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  for (int n = 0; n < count; ++n) EXPECT_EQ(sorted[n], n);
  for (int k = 1; k <= count; ++k) {
    const std::vector<int> first = quality_candidates(k);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), all.begin())) << "K = " << k;
  }
  const std::vector<int> eight = quality_candidates(8);
  EXPECT_NE(std::find(eight.begin(), eight.end(), 64), eight.end());

  const std::string order = quality_order_text();
  EXPECT_EQ(order, "0, 64, 70, 71, 73, 65, 1-63, 66-69, 72");
  EXPECT_NE(file_text(ROUTER_SOURCE_DIR "/README.md").find("in the order\n  " + order),
            std::string::npos);
  std::string man = file_text(ROUTER_SOURCE_DIR "/docs/man/router.1");
  for (size_t at = man.find("\\-"); at != std::string::npos; at = man.find("\\-", at))
    man.erase(at, 1);
  EXPECT_NE(man.find("in the order " + order + "\n"), std::string::npos);
  std::string help = help_text();
  std::replace(help.begin(), help.end(), '\n', ' ');
  for (size_t at = help.find("  "); at != std::string::npos; at = help.find("  ", at))
    help.erase(at, 1);
  EXPECT_NE(help.find("in the order " + order + " "), std::string::npos);
}

// The names are part of the output (the quality line, the JSON document): a number that changed
// its candidate would change the bytes of every run that asks for it.
TEST(CandidateTable, NumbersKeepTheirCandidates) {
  const struct {
    int number;
    const char* name;
  } cases[] = {
      {0, "the default run"},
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

  // Candidate 0 is the default solve, drawing from the run's sequence; every other one draws
  // from a seed of its own.
  const Candidate base = candidate(0);
  EXPECT_FALSE(base.own_seed);
  EXPECT_EQ(base.rounds.limit, 1);
  EXPECT_EQ(base.strategy.budget_scale, 1);
  EXPECT_EQ(base.strategy.order, Strategy::ORDER_DEFAULT);
  EXPECT_FALSE(base.strategy.rip_protected || base.strategy.congestion);
  for (int c = 1; c < candidate_count(); ++c) EXPECT_TRUE(candidate(c).own_seed) << c;
  EXPECT_EQ(candidate(10).strategy.order, Strategy::ORDER_REVERSED);
  EXPECT_EQ(candidate(11).strategy.order, Strategy::ORDER_LONGEST_FIRST);
  EXPECT_EQ(candidate(5).rounds.limit, 8);
  EXPECT_TRUE(candidate(5).rounds.failed_net_first && candidate(5).strategy.congestion);
}

}  // namespace
