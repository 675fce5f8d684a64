// router-gen: writes a random but sensible problem file.
//
// The same options and seed give the same file. Exit status 0 when the file was written, 1 when
// the nets cannot be placed or the output cannot be written, 2 on a usage error; every failure is
// one line on standard error.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli.h"
#include "gen.h"
#include "parser.h"
#include "planted.h"

namespace {

// The nesting of the brackets shows which options depend on others: --plan stands inside --planted
// and --platoon-legs inside --platoons, and main refuses either one without the option around it.
// Keep the nesting in step with those checks.
const char* const USAGE =
    "router-gen [--size WxH] [--time T] [--subproblems N] [--nets N|MIN-MAX] [--three-pin F] "
    "[--blocks N|MIN-MAX] [--waste F] [--wat X,Y] [--three-pin-waste F] [--crowd F] "
    "[--walled-corners N] [--planted [--walls N] [--late F] [--platoons N [--platoon-legs N]] "
    "[--plan FILE]] [--seed S] [-o FILE|-]";
// One logical line per paragraph or table row: --help wraps them to the width it prints at.
const char* const FOOTER =
    "Pins lie on free cells of the array; the sources of different droplets, the targets of "
    "different nets and every pin and the reservoir are at least 3 cells apart; every source "
    "reaches its target around the blocks in at most T - 2 moves. A reservoir off the array is "
    "allowed (no net ends on it: --waste then defaults to 0). --three-pin-waste, --crowd and "
    "--walled-corners make hard cases on purpose; left at 0 they change nothing, and the same "
    "options and seed always give the same file.\n"
    "\n"
    "--planted moves the droplets first, step by step under the fluidic and electrical rules, "
    "and takes the cells where they start and end as the pins (in place of the rules above), "
    "so that every subproblem has a solution; --walls and --late make those plans share narrow "
    "gaps and park in their way, --platoons moves the droplets in formation, many at each step.\n"
    "\n"
    "Exit status:\n"
    "  0  the file was written\n"
    "  1  the nets cannot be placed, or the output cannot be written\n"
    "  2  a usage error";

// Ends the process through exit, so callers need no error path of their own: whatever follows a
// failed check may rely on the check having held. The message should be one line without a
// newline, which is added here.
[[noreturn]] void fail(int status, const std::string& message) {
  fprintf(stderr, "router-gen: %s\n", message.c_str());
  exit(status);
}

// For wrong arguments, as against failures of the work itself, which call fail with status 1.
[[noreturn]] void usage_error(const std::string& message) {
  fail(EXIT_USAGE, message);
}

// Without this an empty argument would leave the message ending in a bare "got".
std::string shown(const std::string& text) {
  return text.empty() ? "nothing" : text;
}

// Plain decimal digits within lo..hi (lo >= 0).
bool whole_number(const std::string& text, long long lo, long long hi, long long* value) {
  // strtoll alone would accept leading spaces, a sign and trailing text; the digit test refuses
  // all three. The limit of 19 characters is the length of INT64_MAX in decimal, and leading zeros
  // count towards it.
  if (text.empty() || text.size() > 19 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like an overflow.
  errno = 0;
  const long long v = strtoll(text.c_str(), nullptr, 10);
  // Nineteen digits can still overflow: 9999999999999999999 comes back clamped to the largest long
  // long, which would pass the test against hi when hi is INT64_MAX, as it is for the seed. Only
  // ERANGE tells the two apart.
  if (errno == ERANGE || v < lo || v > hi) return false;
  *value = v;
  // *value is written on success only; on a refusal the caller's variable keeps what it had.
  return true;
}

// Returns only for a value in range; otherwise the process ends with a usage error. The narrowing
// to int loses nothing because both bounds are ints. lo must not be negative, as whole_number
// reads no sign.
int number_option(const std::string& option, const std::string& text, int lo, int hi) {
  long long v = 0;
  if (!whole_number(text, lo, hi, &v)) {
    usage_error(option + " expects a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", got " + shown(text));
  }
  return static_cast<int>(v);
}

// "N" or "MIN-MAX" with MIN <= MAX, each from 0 to hi.
void range_option(const std::string& option, const std::string& text, int hi, int* lo_out,
                  int* hi_out) {
  // The split is at the first dash, and each side must then be plain digits. So "2-6" gives 2 and
  // 6, while "-5" fails on its empty left side and "2-3-4" on the dash left in "3-4".
  const size_t dash = text.find('-');
  long long a = 0;
  long long b = 0;
  // A single N is parsed twice to fill both ends, so "4" means the range 4 to 4. The outputs are
  // assigned only after the check, so a refused text changes neither.
  const bool ok = dash == std::string::npos
                      ? whole_number(text, 0, hi, &a) && whole_number(text, 0, hi, &b)
                      : whole_number(text.substr(0, dash), 0, hi, &a) &&
                            whole_number(text.substr(dash + 1), 0, hi, &b) && a <= b;
  if (!ok) {
    usage_error(option + " expects N or MIN-MAX with MIN <= MAX from 0 to " + std::to_string(hi) +
                ", got " + shown(text));
  }
  *lo_out = static_cast<int>(a);
  *hi_out = static_cast<int>(b);
}

// A decimal fraction from 0 to 1 ("0.25", "1", ".5", "2e-1").
double fraction_option(const std::string& option, const std::string& text) {
  // This filter runs before strtod, which would also take leading spaces, signs, hexadecimal,
  // "inf" and "nan". The first character rules out most of these, and the search for x catches
  // hexadecimal such as "0x1".
  const bool decimal = !text.empty() &&
                       (isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.') &&
                       text.find_first_of("xXnN") == std::string::npos;
  char* end = nullptr;
  const double v = decimal ? strtod(text.c_str(), &end) : -1.0;
  // The order matters: end is still null when the text was not passed to strtod, and testing
  // decimal first keeps it from being dereferenced. A lone "." gets this far but converts nothing,
  // so end points at the dot and the text is refused. The negated range test would also refuse a
  // NaN.
  if (!decimal || *end != '\0' || !(v >= 0.0 && v <= 1.0)) {
    usage_error(option + " expects a fraction from 0 to 1, got " + shown(text));
  }
  return v;
}

// "WxH", or "N" for a square array, each from 1 to MAX_GRID.
void size_option(const std::string& text, int* width, int* height) {
  // Only a lower-case x separates the sides: "16x8" is 16 columns by 8 rows and "16" is 16 by 16,
  // while "16X8" is read as one number and refused.
  const size_t x = text.find('x');
  long long w = 0;
  long long h = 0;
  const bool ok = x == std::string::npos
                      ? whole_number(text, 1, MAX_GRID, &w) && whole_number(text, 1, MAX_GRID, &h)
                      : whole_number(text.substr(0, x), 1, MAX_GRID, &w) &&
                            whole_number(text.substr(x + 1), 1, MAX_GRID, &h);
  // The bound matters beyond this message: the planner in planted.cpp indexes arrays of MAX_GRID
  // by MAX_GRID cells with these sizes.
  if (!ok) {
    usage_error("--size expects WxH with W and H from 1 to " + std::to_string(MAX_GRID) + ", got " +
                shown(text));
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

// "X,Y": any cell, on the array or off it, as the problem format allows.
Point wat_option(const std::string& text) {
  // Splits at the first comma; a text without one is refused before either half is parsed.
  const size_t comma = text.find(',');
  int x = 0;
  int y = 0;
  // Takes the message cli_int gives for one half; it is dropped in favour of a single message that
  // shows the whole X,Y text.
  std::string ignored;
  if (comma == std::string::npos ||
      !cli_int("--wat", text.substr(0, comma), INT32_MIN, INT32_MAX, &x, &ignored) ||
      !cli_int("--wat", text.substr(comma + 1), INT32_MIN, INT32_MAX, &y, &ignored)) {
    usage_error("--wat expects X,Y with whole numbers X and Y, got " + shown(text));
  }
  return Point(x, y);
}

// Writes the whole text or ends the process with status 1, so a return means success. On a failure
// part way through, a named file is left as far as it was written.
void write_output(const std::string& path, const std::string& text) {
  std::string error;
  if (cli_is_stdio(path)) {
    // The count that fwrite returns is not looked at here; the outcome is taken from
    // finish_standard_output.
    fwrite(text.data(), 1, text.size(), stdout);
    if (!finish_standard_output(&error)) fail(1, error);
    return;
  }
  // Mode "w" empties an existing file at once, so this is called only when the full text is ready.
  FILE* out = fopen(path.c_str(), "w");
  if (out == nullptr) fail(1, "cannot open '" + path + "' for writing: " + strerror(errno));
  fwrite(text.data(), 1, text.size(), out);
  // errno is kept right after the first call that fails, since later calls may overwrite it. The
  // tests of saved == 0 below let the first reason win.
  int saved = ferror(out) ? errno : 0;
  // Small texts may sit in the buffer until now, so a full disk can show up here for the first
  // time and not at fwrite.
  if (fflush(out) != 0 && saved == 0) saved = errno;
  // Has to be read before fclose, after which the stream may no longer be used.
  const bool failed = ferror(out) != 0;
  if (fclose(out) != 0 && saved == 0) saved = errno;
  // A stream can be marked as failed while errno stayed 0; the message then goes without a reason.
  if (failed || saved != 0) {
    fail(1,
         "writing '" + path + "' failed" + (saved != 0 ? std::string(": ") + strerror(saved) : ""));
  }
}

}  // namespace

// Works in stages: parse the command line into strings, convert them into GenOptions, check how
// they go together, generate in memory, and only then write. An error in any stage before the
// writing leaves existing output files untouched.
int main(int argc, char** argv) {
  CLI::App app("Writes a random but sensible problem file for router.", "router-gen");
  cli_init(&app, USAGE, FOOTER);
  // A repeated option counts with its last value: "--nets 2 --nets 4" means 4. This must come
  // before the add_option calls, because an option copies the defaults in force when it is added.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Values are kept as text so that the functions above do the range checks and word the errors.
  // Whether an option was given is asked of app.count, so an empty value is still seen and
  // refused.
  std::string size, time, subproblems, nets, three_pin, blocks, waste, wat, seed;
  std::string three_pin_waste, crowd, walled_corners, walls, late, platoons, platoon_legs;
  bool planted = false;
  std::string out_path = "-";
  std::string plan_path;
  // The limits and defaults in these help texts are written out by hand. A change to the initial
  // values in GenOptions or to the limits used further down has to be repeated here.
  app.add_option("--size", size, "array of W columns and H rows, or N x N (default 16x16)")
      ->type_name("WxH");
  app.add_option("--time", time, "time bound T, 2 to 100 (default 40)")->type_name("T");
  app.add_option("--subproblems", subproblems, "number of subproblems, 0 to 100 (default 1)")
      ->type_name("N");
  app.add_option("--nets", nets, "nets per subproblem, drawn from MIN-MAX, 0 to 48 (default 2-6)")
      ->type_name("N|MIN-MAX");
  app.add_option("--three-pin", three_pin, "chance that a net has three pins (default 0.2)")
      ->type_name("F");
  app.add_option("--blocks", blocks,
                 "blocks per subproblem, drawn from MIN-MAX, 0 to 12 (default 0-2)")
      ->type_name("N|MIN-MAX");
  app.add_option("--waste", waste,
                 "chance that a two-pin net ends in the waste reservoir (default 0.1; 0 with a "
                 "reservoir off the array)")
      ->type_name("F");
  app.add_option("--wat", wat,
                 "the waste reservoir cell, on the array or off it (default: the lower right "
                 "corner, W-1,0)")
      ->type_name("X,Y");
  app.add_option("--three-pin-waste", three_pin_waste,
                 "chance that a three-pin net ends in the waste reservoir, both droplets "
                 "draining there (default 0)")
      ->type_name("F");
  app.add_option("--crowd", crowd,
                 "chance that a net's pins are drawn near the reservoir, within a third of the "
                 "array's side of it, so that the nets crowd its corner (default 0)")
      ->type_name("F");
  app.add_option("--walled-corners", walled_corners,
                 "corners walled in, 0 to 4, in the order lower left, upper right, upper left, "
                 "lower right: two blocks close a square of a fifth of the array's side (at "
                 "least 4) but for one cell at the edge, and net k has a pin inside the k-th "
                 "walled corner; a corner whose wall would cover the reservoir stays open "
                 "(default 0; needs an array of at least 10x10, and takes two of the 12 blocks "
                 "each)")
      ->type_name("N");
  app.add_flag("--planted", planted,
               "build each subproblem from a plan that moves every droplet under the rules and "
               "take the cells where the droplets start and end as its pins, so that it has a "
               "solution; a three-pin net's second droplet joins the first on its goal late, and "
               "--nets, --three-pin, --blocks and --waste apply as above");
  app.add_option("--walls", walls,
                 "with --planted: walls two cells thick that split the array in 2 (1) or 4 (2) "
                 "regions, each part with two narrow gaps that the plan crosses one way each; "
                 "droplets go to another region (default 0; needs an array of at least 16x16, "
                 "and takes 6 of the 12 blocks per wall; the default --blocks leaves them room)")
      ->type_name("N");
  app.add_option("--late", late,
                 "with --planted: chance that a two-pin net not bound for the reservoir waits "
                 "on its source and parks late, in front of a gap of its region that the others "
                 "cross before when one is free (default 0)")
      ->type_name("F");
  app.add_option("--platoons", platoons,
                 "with --planted: a block in the middle of the array and N platoons (1 to 4) in "
                 "its corners, each a lattice of droplets 4 cells apart that moves as one, a cell "
                 "a step, along one side of the block and on along the next; two platoons that "
                 "share a side pass each other on rows or columns 2 apart. The nets are split "
                 "among the platoons, a three-pin net's droplets 4 cells apart in one, the second "
                 "joining the first once the platoon has arrived; --blocks are drawn after the "
                 "plan, on cells that no droplet enters (default 0; does not go with --walls, "
                 "--late or --waste, and --waste defaults to 0 with it)")
      ->type_name("N");
  app.add_option("--platoon-legs", platoon_legs,
                 "with --platoons: 1, each platoon goes along one side of the block only, the two "
                 "platoons of that side trading corners; 2, it goes on along the next side, "
                 "half-way round (default 2)")
      ->type_name("N");
  app.add_option("--plan", plan_path,
                 "with --planted: also write the plans, as the report router writes when it "
                 "solves the file, to FILE (- is standard output), for router-check and "
                 "router-view")
      ->type_name("FILE");
  app.add_option("--seed", seed, "seed, 0 to 9223372036854775807 (default 1)")->type_name("S");
  app.add_option("-o,--output", out_path, "the file to write; - is standard output (default)")
      ->type_name("FILE");

  std::vector<std::string> operands;
  std::string error;
  const CliOutcome outcome = cli_parse(&app, argc, argv, CLI_UNKNOWN_REFUSED, &operands, &error);
  // Standard output is checked here too, so that printed text which could not be delivered ends
  // with status 1 and not 0.
  if (outcome == CLI_PRINTED) {
    if (!finish_standard_output(&error)) fail(1, error);
    return 0;
  }
  if (outcome == CLI_USAGE_ERROR) usage_error(error);
  if (!operands.empty()) usage_error("unexpected operand " + operands[0]);

  // Starts from the defaults declared in gen.h; an option that is not given leaves its field
  // alone. The order of the blocks below is fixed and does not depend on the order on the command
  // line.
  GenOptions o;
  // Comes before --wat, whose test for a cell on the array needs the final width and height.
  if (app.count("--size") > 0) size_option(size, &o.width, &o.height);
  if (app.count("--time") > 0) o.time_constraint = number_option("--time", time, 2, MAX_T);
  if (app.count("--subproblems") > 0) {
    o.subproblems = number_option("--subproblems", subproblems, 0, MAX_SUBPROBLEMS);
  }
  if (app.count("--nets") > 0) range_option("--nets", nets, MAX_NETS, &o.min_nets, &o.max_nets);
  if (app.count("--three-pin") > 0)
    o.three_pin_fraction = fraction_option("--three-pin", three_pin);
  if (app.count("--blocks") > 0) {
    range_option("--blocks", blocks, MAX_BLOCKS, &o.min_blocks, &o.max_blocks);
  }
  if (app.count("--wat") > 0) {
    o.wat = wat_option(wat);
    o.wat_given = true;
    // On a 16x16 array "15,0" is on the array, while "16,0" and "-1,0" are off it.
    const bool on_array = 0 <= o.wat.x && o.wat.x < o.width && 0 <= o.wat.y && o.wat.y < o.height;
    // No net can end on a reservoir off the array.
    if (!on_array) o.waste_fraction = 0;
  }
  // Read after --wat so that an explicit fraction replaces the 0 set for a reservoir off the
  // array; check_gen_options then gets the value the user asked for.
  if (app.count("--waste") > 0) o.waste_fraction = fraction_option("--waste", waste);
  if (app.count("--three-pin-waste") > 0) {
    o.three_pin_waste_fraction = fraction_option("--three-pin-waste", three_pin_waste);
  }
  if (app.count("--crowd") > 0) o.crowd_fraction = fraction_option("--crowd", crowd);
  if (app.count("--walled-corners") > 0) {
    o.walled_corners = number_option("--walled-corners", walled_corners, 0, GEN_MAX_WALLED_CORNERS);
  }
  o.planted = planted;
  if (app.count("--walls") > 0) {
    o.walls = number_option("--walls", walls, 0, GEN_MAX_PLANTED_WALLS);
  }
  if (app.count("--late") > 0) o.late_fraction = fraction_option("--late", late);
  if (app.count("--platoon-legs") > 0) {
    o.platoon_legs = number_option("--platoon-legs", platoon_legs, 1, GEN_MAX_PLATOON_LEGS);
  }
  if (app.count("--platoons") > 0) {
    o.platoons = number_option("--platoons", platoons, 0, GEN_MAX_PLATOONS);
    // The platoons keep clear of the reservoir.
    if (app.count("--waste") == 0) o.waste_fraction = 0;
  }
  // Tested once --platoons has been read, and on its value, so "--platoons 0 --platoon-legs 1" is
  // refused as well.
  if (app.count("--platoon-legs") > 0 && o.platoons == 0) {
    usage_error("--platoon-legs needs --platoons");
  }

  // The walls take blocks of their own: the default blocks leave them room.
  if (planted && app.count("--blocks") == 0) {
    // With the limit of 12 blocks and 6 per wall, one wall leaves 6 and the default maximum of 2
    // stands; two walls leave 0 and the maximum drops to 0. A --blocks given by the user is not
    // adjusted.
    o.max_blocks = std::min(o.max_blocks, MAX_BLOCKS - GEN_PLANTED_WALL_BLOCKS * o.walls);
    // Keeps the minimum from exceeding a lowered maximum.
    o.min_blocks = std::min(o.min_blocks, o.max_blocks);
  }
  if (app.count("--seed") > 0) {
    // The seed's range is wider than an int, so it goes to whole_number directly and not through
    // number_option. The upper bound is that of a signed 64-bit number, although the field is
    // unsigned.
    long long v = 0;
    if (!whole_number(seed, 0, INT64_MAX, &v)) {
      usage_error("--seed expects a whole number from 0 to " + std::to_string(INT64_MAX) +
                  ", got " + shown(seed));
    }
    o.seed = static_cast<uint64_t>(v);
  }
  if (out_path.empty()) usage_error("-o expects a file name or -, got nothing");
  const bool plan_given = app.count("--plan") > 0;
  if (plan_given && plan_path.empty()) usage_error("--plan expects a file name or -, got nothing");
  if (plan_given && !planted) usage_error("--plan needs --planted");
  // The problem and the report would run together in one stream. As -o defaults to standard
  // output, "--plan -" needs an -o with a file name.
  if (plan_given && cli_is_stdio(plan_path) && cli_is_stdio(out_path)) {
    usage_error("--plan and -o cannot both be standard output");
  }
  // Options that are each in range but do not go together.
  if (!check_gen_options(o, &error)) usage_error(error);

  std::unique_ptr<Chip> chip(new Chip());
  std::vector<ReportSubproblem> plans;
  // Plans are asked for only when they will be written; a null pointer tells the generator to
  // leave them out.
  if (!generate_chip(o, chip.get(), &error, plan_given ? &plans : nullptr)) fail(1, error);
  // The problem goes first: if writing it fails the process ends here, and no plan is written for
  // a problem file that is not there. If only the plan fails, the problem file stays and the
  // status is 1.
  write_output(out_path, write_problem(*chip));
  if (plan_given) write_output(plan_path, plans_to_report(plans));
  return 0;
}
