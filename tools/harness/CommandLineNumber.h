// The one way every tool reads a number from its command line: the whole
// argument must be the number, in plain decimal (an optional '-', digits,
// for a decimal also a fraction and an exponent), inside the range the
// option allows. No leading spaces or '+', no hexadecimal, no "nan" or
// "inf", nothing after it, and a value past the range (also one past 64
// bits) is refused rather than wrapped or clamped.
#pragma once

#include <cstdint>
#include <string_view>

class CommandLineNumber {
 public:
  static bool whole(std::string_view text, int64_t low, int64_t high, int64_t& value);
  // The same into an int (low and high inside int's range).
  static bool whole(std::string_view text, int low, int high, int& value);
  static bool decimal(std::string_view text, double low, double high, double& value);
};
