// The generator's private source of draws: splitmix64, small and the same on every platform, so
// that the same seed gives the same file everywhere. Shared by the random and the planted
// placement.
#ifndef ROUTER_TOOLS_GEN_RANDOM_H_
#define ROUTER_TOOLS_GEN_RANDOM_H_

#include <cstdint>

struct GenRandom {
  uint64_t state;
};

inline uint64_t next_u64(GenRandom* r) {
  uint64_t z = (r->state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Uniform in lo..hi, both included.
inline int uniform(GenRandom* r, int lo, int hi) {
  if (hi <= lo) return lo;
  return lo + static_cast<int>(next_u64(r) % static_cast<uint64_t>(hi - lo + 1));
}

inline bool chance(GenRandom* r, double p) {
  return static_cast<double>(next_u64(r) >> 11) * (1.0 / 9007199254740992.0) < p;
}

#endif  // ROUTER_TOOLS_GEN_RANDOM_H_
