// A small deterministic source of test choices: the same seed gives the same
// run on every target.
#pragma once

#include <cstdint>

class Dice {
 public:
  explicit Dice(uint32_t seed) : state(seed) {}
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  float unit() { return static_cast<float>(next() % 1000001u) / 1000000.0f; }

 private:
  uint32_t state;
};
