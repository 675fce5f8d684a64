// Voltage figures: one LaTeX document with a TikZ figure per time step of a solved subproblem.
#ifndef ROUTER_DRAW_VOLTAGE_H_
#define ROUTER_DRAW_VOLTAGE_H_

#include <cstdio>

#include "Router.h"
#include "header.h"

// Writes file_name: a copy of "result_header.tex" from the working directory, then figure k for
// k = 0..T with the line values stored at index k, the actuated electrodes, the blockages, every
// droplet at time k, the grid and the waste reservoir of chip (one cell past the nearest edge
// when it lies off the array), then "\end{document}".
// REQUIRES: result has been through the report, which fills its per-step tables.
void draw_voltage(const RouteResult& result, const Chip& chip, const char* file_name);
// Opens one figure and its tikzpicture.
void begin_figure(FILE* file);
// Closes the tikzpicture and the figure captioned "time=<time>".
void end_figure(FILE* file, int time);

#endif  // ROUTER_DRAW_VOLTAGE_H_
