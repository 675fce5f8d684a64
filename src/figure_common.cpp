/*
 * Copies a template byte for byte into a figure stream and clamps the reservoir's cell to a
 * one-cell border around the array.
 */
#include "figure_common.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

bool write_template(std::ostream& out, const std::string& path, std::string* err) {
  FILE* in = fopen(path.c_str(), "rb");
  if (in == nullptr) {
    *err = "cannot read template '" + path + "': " + strerror(errno);
    return false;
  }
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), in)) > 0)
    out.write(buffer, static_cast<std::streamsize>(n));
  const bool failed = ferror(in) != 0;
  // fclose may change errno, so the reason of a read error is kept first.
  const int saved = errno;
  fclose(in);
  if (failed) {
    *err = "cannot read template '" + path + "': " + strerror(saved);
    return false;
  }
  return true;
}

Point figure_wat(Point wat, int width, int height) {
  // On a 10 x 8 array (25,-7) becomes (10,-1).
  return Point(std::min(std::max(wat.x, -1), width), std::min(std::max(wat.y, -1), height));
}
