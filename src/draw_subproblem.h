// Subproblem figures written to a stream: the array, its blockages, its nets' pins and the waste
// reservoir as TikZ macro calls after a template. parser.h's drawSubproblem is the form that
// writes "<prefix>_p<id>.tex" from the working directory's "template.tex"; it is built on these.
#ifndef ROUTER_DRAW_SUBPROBLEM_H_
#define ROUTER_DRAW_SUBPROBLEM_H_

#include <ostream>
#include <string>

#include "header.h"

// The nine figure colours in turn from "blue", continuing from one figure to the next for as
// long as the cycle lives.
class ColorCycle {
 public:
  const char* next();

 private:
  int next_ = 0;
};

// The figure body of prob on an array of width x height with the reservoir at wat: the array's
// size, each block, each net (two-pin nets in the next colours of *colors), the grid, the
// reservoir (one cell past the nearest edge when it lies off the array) and the caption
// "<prefix>-subproblem-<id>". Names are written with '_' as '-' and as LaTeX text; prob itself
// is not changed.
// REQUIRES: prob's block and net counts within their capacities.
void write_subproblem_body(std::ostream& out, const Subproblem& prob, int width, int height,
                           Point wat, int id, const std::string& prefix, ColorCycle* colors);

// The whole figure: the template at template_path, then the body. False with *err when the
// template cannot be read (no body is written then) or when out has failed.
bool write_subproblem_figure(std::ostream& out, const std::string& template_path,
                             const Subproblem& prob, int width, int height, Point wat, int id,
                             const std::string& prefix, ColorCycle* colors, std::string* err);

#endif  // ROUTER_DRAW_SUBPROBLEM_H_
