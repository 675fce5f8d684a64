// What the two figure writers share: the template a figure starts from, and where the waste
// reservoir is drawn.
#ifndef ROUTER_FIGURE_COMMON_H_
#define ROUTER_FIGURE_COMMON_H_

#include <ostream>
#include <string>

#include "header.h"

// Writes the bytes of the file at path to out. False with "cannot read template '<path>':
// <reason>" in *err when the file cannot be opened or read; out's own failures are out's.
bool write_template(std::ostream& out, const std::string& path, std::string* err);

// The cell where a figure of a width x height array draws the reservoir wat: wat itself, or one
// cell beyond the nearest edge when it lies off the array, where the templates mark it; its
// true place would put the picture out of TeX's reach ("Dimension too large").
Point figure_wat(Point wat, int width, int height);

#endif  // ROUTER_FIGURE_COMMON_H_
