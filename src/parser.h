// Reader of the problem file.
#ifndef ROUTER_PARSER_H_
#define ROUTER_PARSER_H_

#include <cstdio>
#include <string>

#include "header.h"

// Reads a whole problem file from an open stream into *chip. A file that does not follow the
// format stops the reading before any table is written out of range: false, with the one line
// that the command line prints in *err ("Error: line 10: expected \"NUMNETS:\""); *chip is then
// partly filled.
// REQUIRES: file is open for reading and positioned at its start.
bool read_problem(FILE* file, Chip* chip, std::string* err);
// The same from the file at path; an unopenable file gives "cannot open '<path>': <reason>".
bool read_problem_file(const std::string& path, Chip* chip, std::string* err);
// The problem at path, or on standard input when path is "-", as every companion tool reads
// it: read_problem_file's and read_problem's errors.
bool load_problem(const std::string& path, Chip* chip, std::string* err);
// A reader's message about a line of the file at path, "line <n>: <what>" or "Error: line <n>:
// <what>", in the form compilers give it: "<path>:<n>: <what>" ("chip.txt:10: expected
// \"NUMNETS:\""), with "<stdin>" for the path "-". False, the message left as it was, for any
// other text. The companion tools name faults in their inputs' lines so.
bool locate_message(const std::string& path, std::string* message);
// The chip as a problem file in the layout of examples/chip.txt: every value the reader keeps,
// nothing else, so that reading it back gives the same chip.
std::string write_problem(const Chip& chip);
// The command line's form of read_problem: returns chip, or ends the process through
// _report_exit with the message.
Chip* parse(FILE* file, Chip* chip);

// Figure of one subproblem as read: a copy of "template.tex" from the working directory followed
// by the figure body, written to "<prefix>_p<id>.tex". Block and pin names have their
// underscores replaced by hyphens in place. draw_subproblem.h has the form that takes its
// template and output as arguments.
void drawSubproblem(Subproblem* prob, int width, int height, Point wat, int id, char* prefix);
// The next of the nine figure colours; the cycle is shared by all drawSubproblem figures of a
// run.
const char* getColor();
// Replaces every '_' of s by '-' in place; returns s.
char* replace_hyphen(char* s);

#endif  // ROUTER_PARSER_H_
