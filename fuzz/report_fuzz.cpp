// Reports of any bytes read against a problem, as router-check and router-view read them: the
// input is a problem file, the separator line below and a report, the text form or the JSON one.
// The reader either refuses the report with a one-line message, or gives a Report that the
// checker, its text and JSON verdicts, the page and the BioGram writer all take. A crash, a
// sanitizer report, a leak or a refusal without its one line is a finding.
//
// FUZZ_DUMP=<dir> writes the problem and the report of an input there (problem.txt and
// report), to turn it into a test case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "check.h"
#include "fuzz_support.h"
#include "report.h"
#include "result_json.h"
#include "view.h"

namespace {

const char* const SEPARATOR = "\n==== report ====\n";

void dump(const std::string& problem, const std::string& report) {
  const char* dir = getenv("FUZZ_DUMP");
  if (dir == nullptr || *dir == '\0') return;
  for (const auto& [name, text] :
       {std::make_pair("/problem.txt", &problem), std::make_pair("/report", &report)}) {
    FILE* file = fopen((std::string(dir) + name).c_str(), "wb");
    if (file == nullptr) continue;
    fwrite(text->data(), 1, text->size(), file);
    fclose(file);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t at = input.find(SEPARATOR);
  if (at == std::string::npos) return 0;
  const std::string report_text = input.substr(at + strlen(SEPARATOR));
  dump(input.substr(0, at), report_text);
  // About a megabyte: kept across inputs. A successful parse writes every field the readers use.
  static Chip* const chip = new Chip();
  if (!parse_bytes(input.data(), at, chip)) return 0;

  Report report;
  std::string error;
  std::istringstream in(report_text);
  if (!read_any_report(in, *chip, &report, &error)) {
    if (error.empty() || error.find('\n') != std::string::npos) {
      finding("a report is refused without a one-line message: '" + error + "'");
    }
    return 0;
  }
  // What router-check's command line refuses before it checks.
  if (!report_ids_mismatch(*chip, report).empty()) return 0;
  const std::vector<CheckResult> results = check_report(*chip, report, {});
  if (results_to_text(results, report).empty()) finding("router-check's text is empty");
  results_to_json(results, report).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  // What router-view writes once the report fits the problem.
  if (!report_mismatch(*chip, report).empty()) return 0;
  std::ostringstream page;
  write_view_html(page, *chip, report, "problem.txt");
  for (const ReportSubproblem& sub : report.subproblems) {
    if (!sub.solved || !biogram_obstacle(*chip, sub).empty()) continue;
    std::ostringstream biogram;
    write_biogram(biogram, *chip, sub, "problem.txt");
  }
  return 0;
}
