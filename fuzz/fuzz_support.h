// Pieces shared by the fuzz targets and the replay tool: reading a problem text from bytes, and
// a hard stop that names what went wrong.
#ifndef ROUTER_FUZZ_SUPPORT_H_
#define ROUTER_FUZZ_SUPPORT_H_

#include <cstddef>
#include <string>

#include "header.h"

// Parses size bytes as a problem file into *chip. Returns false when the reader rejects them.
bool parse_bytes(const void* data, size_t size, Chip* chip);

// Writes "fuzz finding: <what>" and, when given, the problem text to standard error, then
// aborts so that the fuzzer keeps the input.
[[noreturn]] void finding(const std::string& what, const std::string& problem = std::string());

// Whether tag is named in FUZZ_KNOWN (comma-separated): a finding already reported and not yet
// mended, which the targets then step over so that a long run can look for new ones.
bool known_finding(const char* tag);

#endif  // ROUTER_FUZZ_SUPPORT_H_
