// The JSON result against the text report of the same run: read back, both give the same
// verdict, statistics and page data; and what the document says of droplets, merges and
// failures.
#include "result_json.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "gen.h"
#include "parser.h"
#include "router_result.h"
#include "runner.h"
#include "test_support.h"
#include "view.h"

namespace {

using Json = nlohmann::ordered_json;

struct Forms {
  std::string text;  // standard output and error of the text run, in that order
  std::string json;  // standard output of the JSON run
  int text_status;
  int json_status;
};

// Runs the same request once as text and once as JSON. The options are taken by value, so setting
// the seed and the form here does not reach the caller.
Forms run_both(const Chip& chip, const std::vector<int>& ids, RunRequest options) {
  Forms f;
  std::ostringstream out;
  std::ostringstream err;
  // Both runs need the same seed, or they could choose different routes and the comparisons would
  // say nothing about the two forms.
  options.seed = 1;
  options.json = false;
  f.text_status = run_request(chip, ids, options, out, err);
  f.text = out.str() + err.str();
  std::ostringstream json_out;
  std::ostringstream json_err;
  options.json = true;
  f.json_status = run_request(chip, ids, options, json_out, json_err);
  f.json = json_out.str();
  // The choice of form may change standard output only; diagnostics have to match byte for byte.
  EXPECT_EQ(json_err.str(), err.str()) << "standard error is the same in both forms";
  return f;
}

// Ids run from 1 to num_subproblems, so a chip with three subproblems gives 1, 2, 3.
std::vector<int> all_ids(const Chip& chip) {
  std::vector<int> ids;
  for (int id = 1; id <= chip.num_subproblems; ++id) ids.push_back(id);
  return ids;
}

// Each problem is solved in both forms, each form is read by its own reader into a Report, and
// from there the same checker and page code run on both. Any difference in the results therefore
// comes from a writer or a reader.
TEST(ResultJson, BothFormsGiveTheSameVerdictStatisticsAndPage) {
  struct Case {
    const char* name;
    std::string problem;
    bool keep_going;
    int quality;
  };
  // The problems are picked for the features that the two forms have to carry alike: merges, the
  // reservoir, failures, rip-ups and the quality mode. The last two rows keep going after a failed
  // subproblem.
  const Case cases[] = {
      {"two- and three-pin nets", file_text(ROUTER_SOURCE_DIR "/examples/chip.txt"), false, 1},
      {"three-pin nets", file_text(ROUTER_SOURCE_DIR "/tests/e2e/three_pin/three.txt"), false, 1},
      {"the reservoir", file_text(ROUTER_SOURCE_DIR "/tests/e2e/merge_on_reservoir/drain.txt"),
       false, 1},
      {"a two-pin net into the reservoir",
       file_text(ROUTER_SOURCE_DIR "/tests/e2e/waste_target/waste.txt"), false, 1},
      {"a failed run", file_text(ROUTER_SOURCE_DIR "/tests/e2e/route_failed/fail.txt"), false, 1},
      {"a keep-going run", file_text(ROUTER_SOURCE_DIR "/tests/e2e/keep_going/three.txt"), true, 1},
      {"rip-ups and the quality mode", file_text(ROUTER_SOURCE_DIR "/tests/identity/c2-23.txt"),
       true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Chip> chip = chip_of(c.problem);
    RunRequest options;
    options.keep_going = c.keep_going;
    options.quality = c.quality;
    const Forms f = run_both(*chip, all_ids(*chip), options);
    // A failed run must end with the same status in either form, so a caller can rely on it
    // without looking at the output.
    EXPECT_EQ(f.text_status, f.json_status);

    Report from_text;
    Report from_json;
    std::string error;
    std::istringstream text_in(f.text);
    ASSERT_TRUE(read_report(text_in, *chip, &from_text, &error)) << error;
    ASSERT_TRUE(read_result_json(f.json, *chip, &from_json, &error)) << error;
    const std::vector<CheckResult> checked_text = check_report(*chip, from_text, {});
    const std::vector<CheckResult> checked_json = check_report(*chip, from_json, {});
    EXPECT_EQ(verdict_of(checked_text), verdict_of(checked_json));
    // Compares the serialized text, so the order of members and the way numbers are written count
    // as well as the values.
    EXPECT_EQ(results_to_json(checked_text, from_text).dump(),
              results_to_json(checked_json, from_json).dump());
    // The same problem name is passed to both, so that it cannot be the cause of a difference.
    EXPECT_EQ(view_json(*chip, from_text, "p.txt"), view_json(*chip, from_json, "p.txt"));

    // The document's statistics are router-check's.
    const Json doc = Json::parse(f.json);
    for (size_t i = 0; i < doc["subproblems"].size(); ++i) {
      const Json& sub = doc["subproblems"][i];
      // Results are matched to the document by id, not by position.
      for (const CheckResult& r : checked_text) {
        if (r.subproblem != sub["id"]) continue;
        if (sub["status"] == "solved") {
          EXPECT_EQ(sub["statistics"].dump(), figures_to_json(r.stats).dump());
        } else {
          // A subproblem that was not solved still has the member, with null in it, so readers
          // need not test whether it is there.
          EXPECT_TRUE(sub["statistics"].is_null());
        }
      }
    }
  }
}

// Droplets at their real cells; the merge record is its own field.
TEST(ResultJson, DropletsAtRealCellsAndTheMergeApart) {
  const std::unique_ptr<Chip> chip = chip_of(file_text(ROUTER_SOURCE_DIR "/examples/chip.txt"));
  const Forms f = run_both(*chip, {1}, RunRequest());
  const Json doc = Json::parse(f.json);
  ASSERT_EQ(doc["subproblems"].size(), 1u);
  // The second net of the example has three pins and so two droplets, which is what a merge needs.
  const Json& beta = doc["subproblems"][0]["nets"][1];
  ASSERT_EQ(beta["droplets"].size(), 2u);
  // The step serves directly as an index into a path, because entry 0 is the cell at time 0.
  const int step = beta["merge"]["step"];
  const Json& record = beta["merge"]["record"];
  ASSERT_TRUE(record.is_object());
  // The droplet whose cell the merge record replaces in the text report. The other is 1 - first,
  // as the two are numbered 0 and 1.
  const int first = record["subnet"];
  const Json& path = beta["droplets"][first]["path"];
  // The real cell at the record's step is next to the cells before and after it.
  for (int t : {step - 1, step + 1}) {
    const int dx = abs(path[step][0].get<int>() - path[t][0].get<int>());
    const int dy = abs(path[step][1].get<int>() - path[t][1].get<int>());
    EXPECT_LE(dx + dy, 1) << "step " << t;
  }
  // The record's cell is where the partner droplet is at that same step.
  EXPECT_EQ(record["cell"], beta["droplets"][1 - first]["path"][step]);
  for (const Json& droplet : beta["droplets"]) {
    // Paths cover time 0 up to the bound, both included, so a bound of 20 gives 21 cells.
    EXPECT_EQ(droplet["path"].size(), static_cast<size_t>(chip->time_constraint + 1));
  }

  // Into the reservoir: no record, paths end on it at their arrivals.
  const std::unique_ptr<Chip> drain =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/e2e/merge_on_reservoir/drain.txt"));
  const Json drained = Json::parse(run_both(*drain, {1}, RunRequest()).json);
  const Json& net = drained["subproblems"][0]["nets"][0];
  EXPECT_TRUE(net["merge"]["record"].is_null());
  for (const Json& droplet : net["droplets"]) {
    // Here a path stops at its arrival instead of running to the bound: arrival at step 7 gives 8
    // cells, for steps 0 to 7.
    EXPECT_EQ(droplet["path"].size(), droplet["arrival"].get<size_t>() + 1);
    EXPECT_EQ(droplet["path"].back(), Json::array({3, 5}));
  }
}

// What the reader of a document gets is the model of the result the router wrote it from,
// exactly: every droplet's committed cells, each merge record with the cell it replaced, the line
// values and actuated electrodes, the orders and the rip-ups; and the document's statistics are
// router-check's figures of what it reads. Over generated problems with many three-pin nets, some
// into the reservoir, so that records of every kind come by.
TEST(ResultJson, RoundTripGivesTheRouterModelExactly) {
  // These counters guard against a test that passes because nothing was compared; the last lines
  // demand minimum values.
  int records = 0;
  int records_off_the_shown_cell = 0;
  int solved = 0;
  for (int seed = 1; seed <= 12; ++seed) {
    GenOptions o;
    // The remainder is taken first, so the sides go through 16, 20 and 12 for seeds 1, 2 and 3,
    // and then repeat.
    o.width = o.height = 12 + seed % 3 * 4;
    o.time_constraint = 30;
    o.subproblems = 2;
    o.min_nets = 3;
    o.max_nets = 7;
    o.three_pin_fraction = 0.6;
    o.three_pin_waste_fraction = 0.2;
    o.seed = static_cast<uint64_t>(seed);
    std::unique_ptr<Chip> chip(new Chip());
    std::string error;
    ASSERT_TRUE(generate_chip(o, chip.get(), &error)) << error;
    Router router;
    router.set_chip(*chip);
    router.seed_random(static_cast<unsigned>(seed));
    std::ostringstream sink;
    // The text goes into a sink that nobody reads; this test works from the returned RouteResult
    // alone.
    router.set_streams(&sink, &sink);
    router.set_report(false);
    for (int id = 1; id <= chip->num_subproblems; ++id) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", subproblem " + std::to_string(id));
      const RouteResult result = router.solve_subproblem(id);
      // Generated problems may have no solution within the bound. They are passed over here, and
      // the count at the end makes sure that few are.
      if (!result.solved) continue;
      solved += 1;
      ResultRequest request;
      request.subproblem = id;
      // The document is built from this single result, so the reader must find exactly one
      // subproblem in it.
      const std::string doc = result_to_json(*chip, request, {{id, &result, 0, ""}}, 0);
      Report report;
      ASSERT_TRUE(read_result_json(doc, *chip, &report, &error)) << error;
      ASSERT_EQ(report.subproblems.size(), 1u);
      const ReportSubproblem& read = report.subproblems[0];
      // The same result turned into the reader's model directly, without JSON, as the reference
      // for what was read.
      const ReportSubproblem model = report_of(result, id);
      EXPECT_EQ(read.paths, model.paths);
      ASSERT_EQ(read.merge_records.size(), model.merge_records.size());
      for (size_t k = 0; k < model.merge_records.size(); ++k) {
        const MergeRecord& a = read.merge_records[k];
        const MergeRecord& b = model.merge_records[k];
        // Joining the three numbers into one vector makes a failure print the whole position of
        // the record.
        EXPECT_EQ(std::vector<int>({a.net, a.subnet, a.step}),
                  std::vector<int>({b.net, b.subnet, b.step}));
        EXPECT_EQ(a.recorded, b.recorded);
        EXPECT_EQ(a.real, b.real);
        // Compared with the router's own result as well, so that an error in report_of shared by
        // both sides would not go unnoticed.
        EXPECT_EQ(a.real, result.net_routes[a.net].merge_cell) << "the committed cell";
        records += 1;
        // Only records whose two cells differ can show whether a reader has swapped or merged
        // them, hence the separate count.
        records_off_the_shown_cell += a.real != a.recorded ? 1 : 0;
      }
      ASSERT_EQ(read.steps.size(), model.steps.size());
      for (size_t k = 0; k < model.steps.size(); ++k) {
        EXPECT_EQ(read.steps[k].rows, model.steps[k].rows);
        EXPECT_EQ(read.steps[k].cols, model.steps[k].cols);
        EXPECT_EQ(read.steps[k].act, model.steps[k].act);
      }
      EXPECT_EQ(read.initial_order, model.initial_order);
      EXPECT_EQ(read.final_order, model.final_order);
      EXPECT_EQ(read.ripups, model.ripups);

      // The checker works on what was read from the document, so its figures do not depend on
      // those the document states.
      const CheckResult checked = check_subproblem(*chip, id, read);
      EXPECT_TRUE(checked.violations.empty()) << results_to_text({checked}, report);
      EXPECT_EQ(Json::parse(doc)["subproblems"][0]["statistics"].dump(),
                figures_to_json(checked.stats).dump());
    }
  }
  // Twelve seeds with two subproblems each make 24 attempts, of which at least 20 must be solved.
  EXPECT_GE(solved, 20);
  EXPECT_GE(records_off_the_shown_cell, 40) << "of " << records << " merge records";
}

// A document's cells are checked as it gives them: a droplet moved at the step of its net's merge
// record is where the document puts it, and the record itself is only compared with the
// partner's cell. Each case was once read as valid, the record's cell written over the droplet.
TEST(ResultJson, CellsAtMergeStepsAreCheckedAsGiven) {
  const std::unique_ptr<Chip> chip = chip_of(file_text(ROUTER_SOURCE_DIR "/examples/chip.txt"));
  const Json good = Json::parse(run_both(*chip, {1}, RunRequest()).json);
  const Json& beta = good["subproblems"][0]["nets"][1];
  ASSERT_TRUE(beta["merge"]["record"].is_object());
  const int step = beta["merge"]["step"];
  const int first = beta["merge"]["record"]["subnet"];
  // The cell of the first net at the merge step; putting a droplet of the second net there makes
  // two nets meet.
  const Json other_net_cell = good["subproblems"][0]["nets"][0]["droplets"][0]["path"][step];
  struct Case {
    const char* name;
    // Changes the second net inside a copy of the document. The lambdas capture step and first by
    // reference, so both must outlive the table.
    std::function<void(Json* net)> mutate;
    // A kind that must be among the violations found; others may come with it, since one moved
    // cell can break several rules.
    ViolationKind kind;
  };
  // The first three rows move a droplet, the last three change only the merge record. The cell
  // (0,15) is still on the array, so it breaks the rule on moves and not the one on bounds.
  const Case cases[] = {
      {"off the array",
       [&](Json* n) {
         (*n)["droplets"][first]["path"][step] = Json::array({-5, -5});
       },
       V_OUTSIDE},
      {"cells away",
       [&](Json* n) {
         (*n)["droplets"][first]["path"][step] = Json::array({0, 15});
       },
       V_JUMP},
      {"on another net's droplet",
       [&](Json* n) { (*n)["droplets"][first]["path"][step] = other_net_cell; }, V_FLUIDIC},
      {"the record elsewhere",
       [&](Json* n) {
         (*n)["merge"]["record"]["cell"] = Json::array({0, 15});
       },
       V_MERGE_RECORD},
      {"the record on the other droplet",
       [&](Json* n) { (*n)["merge"]["record"]["subnet"] = 1 - first; }, V_MERGE_RECORD},
      {"the record a step late", [&](Json* n) { (*n)["merge"]["step"] = step + 1; },
       V_MERGE_RECORD},
  };
  for (const Case& c : cases) {
    // A fresh copy for each row keeps one change from leaking into the next.
    Json doc = good;
    c.mutate(&doc["subproblems"][0]["nets"][1]);
    Report report;
    std::string error;
    // The reader has to accept these documents: they are well formed, even with a cell at (-5,-5),
    // and judging the cells is the checker's work.
    ASSERT_TRUE(read_result_json(doc.dump(), *chip, &report, &error)) << c.name << ": " << error;
    const std::vector<CheckResult> results = check_report(*chip, report, {});
    EXPECT_EQ(verdict_of(results), VERDICT_BROKEN) << c.name;
    bool named = false;
    for (const Violation& v : results[0].violations) {
      // The violation must involve net 1, on either side of the pair, and fall on the merge step
      // or the one after. The later step counts because a displaced cell also spoils the move away
      // from it, and one row puts the record there.
      named = named || (v.kind == c.kind && (v.net[0] == 1 || v.net[1] == 1) && v.t >= step &&
                        v.t <= step + 1);
    }
    EXPECT_TRUE(named) << c.name << ": " << results_to_text(results, report);
  }

  // The page and the BioGram export show the document's cell, not one worked out for it.
  Json moved = good;
  moved["subproblems"][0]["nets"][1]["droplets"][first]["path"][step] = Json::array({-5, -5});
  Report report;
  std::string error;
  ASSERT_TRUE(read_result_json(moved.dump(), *chip, &report, &error)) << error;
  // The indices are net, droplet and step.
  EXPECT_EQ(report.subproblems[0].paths[1][first][step], Point(-5, -5));
  EXPECT_NE(view_json(*chip, report, "p.txt").find("(-5,-5)"), std::string::npos);
  EXPECT_NE(biogram_obstacle(*chip, report.subproblems[0]).find("(-5,-5), off the array"),
            std::string::npos);
}

// The middle one of three subproblems fails while the run keeps going, so the document must hold
// two solved ones around a failure.
TEST(ResultJson, FailuresByNameAndHowTheyEnded) {
  const std::unique_ptr<Chip> chip =
      chip_of(file_text(ROUTER_SOURCE_DIR "/tests/e2e/keep_going/three.txt"));
  RunRequest options;
  options.keep_going = true;
  const Json doc = Json::parse(run_both(*chip, all_ids(*chip), options).json);
  ASSERT_EQ(doc["subproblems"].size(), 3u);
  const Json& failed = doc["subproblems"][1];
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["failure"]["net_name"], "too_far");
  EXPECT_EQ(failed["failure"]["search_end"], "gave_up");
  // The 22 still remaining exceed the 16 left, which is the situation that "gave_up" stands for.
  EXPECT_EQ(failed["failure"]["time_left"], 16);
  EXPECT_EQ(failed["failure"]["remaining"], 22);
  EXPECT_EQ(failed["failure"]["ripup_end"], "first_in_order");
  EXPECT_TRUE(failed["steps"].empty());
  EXPECT_EQ(doc["summary"]["solved"], 2);
  // One failure is enough for a status of 1, although the run went on and solved the other two.
  EXPECT_EQ(doc["summary"]["status"], 1);
}

// Every case changes a document that was accepted and expects the exact error text, including the
// path to the first offending value.
TEST(ResultJson, ReaderRefusesWhatIsNotAResultOfThisProblem) {
  const std::unique_ptr<Chip> chip = chip_of(file_text(ROUTER_SOURCE_DIR "/examples/chip.txt"));
  const std::string good = run_both(*chip, {1}, RunRequest()).json;
  Report report;
  std::string error;
  // The unchanged document must be read first; otherwise the refusals below could have another
  // cause.
  ASSERT_TRUE(read_result_json(good, *chip, &report, &error)) << error;
  // Replaces the first occurrence only, so an edit of a path lands in the first droplet of the
  // first net, as the expected messages say. If the pattern is not there, the test fails and the
  // text stays as it was.
  auto edited = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // For changes of structure that a text replacement cannot easily make, such as repeating a whole
  // subproblem.
  auto restructured = [&](const std::function<void(Json*)>& change) {
    Json doc = Json::parse(good);
    change(&doc);
    return doc.dump();
  };
  // The NUL case gives the length of its literal, as the string would otherwise end at the NUL. It
  // first drops the document's last byte, so the NUL stands at offset size - 1.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{", "the JSON result: not valid JSON"},
      {"[]", "the JSON result: not valid JSON"},
      {edited("\"router-result\"", "\"other\""), "format: expected \"router-result\""},
      {edited("\"format_version\":1", "\"format_version\":2"), "format_version: expected 1"},
      {edited("\"width\":16", "\"width\":15"),
       "problem: the result is of another array or time bound than the problem file"},
      {edited("\"id\":1", "\"id\":2"), "subproblems[0].id: expected a whole number from 1 to 1"},
      {edited("\"status\":\"solved\"", "\"status\":\"done\""),
       "subproblems[0].status: expected \"solved\" or \"failed\""},
      {edited("\"path\":[[0,0]", "\"path\":[[0,\"0\"]"),
       "subproblems[0].nets[0].droplets[0].path[0][1]: expected a whole number"},
      {edited("\"rows\":[", "\"rows\":[[99,\"H\"],"),
       "subproblems[0].steps[0].rows[0][0]: expected a whole number from 0 to 15"},
      // Bytes after the document, hidden behind a NUL or not.
      {good.substr(0, good.size() - 1) + std::string("\0{\"garbage\"", 12),
       "the JSON result: a NUL byte at offset " + std::to_string(good.size() - 1) +
           ", which JSON has not"},
      {good + "}", "the JSON result: not valid JSON"},
      // Numbers from 2^63 on came back wrapped.
      {edited("\"ripups\":0", "\"ripups\":18446744073709551615"),
       "subproblems[0].ripups: expected a whole number from 0 to 1000000"},
      {edited("\"path\":[[0,0]", "\"path\":[[9223372036854775808,0]"),
       "subproblems[0].nets[0].droplets[0].path[0][0]: expected a whole number from -1000000 to "
       "1000000"},
      {edited("\"path\":[[0,0]", "\"path\":[[-9223372036854775809,0]"),
       "subproblems[0].nets[0].droplets[0].path[0][0]: expected a whole number"},
      // Deeper, wider or more than any result.
      {edited("\"format\":", "\"x\":[[[[[[[[[]]]]]]]]],\"format\":"),
       "the JSON result: nested deeper than the 9 levels of a result"},
      {edited("\"subproblems\":[", "\"subproblems\":[{\"id\":1},"),
       "subproblems[0]: expected the member \"status\""},
      {restructured([](Json* d) { (*d)["subproblems"].push_back((*d)["subproblems"][0]); }),
       "subproblems[1]: more subproblems than the problem file's 1"},
      {restructured([](Json* d) {
         // Adds x0 to x69, which are 70 members and so over the limit of 64 whatever the object
         // held before.
         for (int k = 0; k < 70; ++k) (*d)["problem"]["x" + std::to_string(k)] = k;
       }),
       "the JSON result: an object with more than 64 members, which no result has"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(read_result_json(c.text, *chip, &report, &error)) << c.error;
    // The same error string serves all cases, so each refusal has to replace the message of the
    // one before.
    EXPECT_EQ(error, c.error);
  }
  // Blanks and newlines before the opening brace do not count, while a text report is told apart
  // by its first characters.
  EXPECT_TRUE(looks_like_json("  \n{\"a\":1}"));
  EXPECT_FALSE(looks_like_json("--- Solving subproblem [1] ---\n"));
}

}  // namespace
