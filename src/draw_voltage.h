// Voltage figures: one LaTeX document with a TikZ figure per time step of a solved subproblem.
#ifndef ROUTER_DRAW_VOLTAGE_H_
#define ROUTER_DRAW_VOLTAGE_H_

#include <cstdio>
#include <ostream>
#include <string>

#include "Router.h"
#include "header.h"

// The document after its header: the definitions of \W and \H, then figure k for k = 0..T with
// the line values stored at index k, the actuated electrodes, the blockages, every droplet at
// time k, the grid and the waste reservoir of chip (one cell past the nearest edge when it
// lies off the array), then "\end{document}".
// REQUIRES: result's step tables are filled (result.solved, or the report has run).
void write_voltage_figures(std::ostream& out, const RouteResult& result, const Chip& chip);
// The whole document: the header at header_path, then the figures. False with *err when the
// header cannot be read (no figure is written then) or when out has failed.
bool write_voltage_document(std::ostream& out, const std::string& header_path,
                            const RouteResult& result, const Chip& chip, std::string* err);

// Writes file_name: a copy of "result_header.tex" from the working directory, then the figures
// as write_voltage_figures writes them. A missing header leaves the figures alone in the file.
// REQUIRES: as write_voltage_figures.
void draw_voltage(const RouteResult& result, const Chip& chip, const char* file_name);
// Opens one figure and its tikzpicture.
void begin_figure(FILE* file);
void begin_figure(std::ostream& out);
// Closes the tikzpicture and the figure captioned "time=<time>".
void end_figure(FILE* file, int time);
void end_figure(std::ostream& out, int time);

#endif  // ROUTER_DRAW_VOLTAGE_H_
