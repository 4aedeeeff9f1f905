/*
 * Parses command-line numbers with std::from_chars, which itself takes no leading spaces or '+',
 * after plainStart has refused anything not starting with a digit or a point. Each parser then
 * accepts only a parse that used the whole text and lies inside [low, high].
 */
#include "CommandLineNumber.h"

#include <charconv>
#include <cmath>

namespace {

// A digit or a decimal point first, after an optional '-': this keeps out
// the words from_chars also reads as a decimal ("inf", "nan").
bool plainStart(std::string_view text) {
  const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  // Examples: "" and "-" fail, having nothing after the sign, and "-inf" fails. ".5" passes here,
  // but the whole-number parse then finds no digit and fails.
  return text.size() > first && ((text[first] >= '0' && text[first] <= '9') || text[first] == '.');
}

}  // namespace

bool CommandLineNumber::whole(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  if (!plainStart(text)) return false;
  int64_t parsed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, 10);
  if (error != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool CommandLineNumber::whole(std::string_view text, int low, int high, int& value) {
  int64_t parsed = 0;
  if (!whole(text, static_cast<int64_t>(low), static_cast<int64_t>(high), parsed)) return false;
  // parsed is already inside [low, high], which lies in int's range, so the cast keeps its value.
  value = static_cast<int>(parsed);
  return true;
}

bool CommandLineNumber::decimal(std::string_view text, double low, double high, double& value) {
  if (!plainStart(text)) return false;
  double parsed = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed) || parsed < low ||
      parsed > high) {
    return false;
  }
  value = parsed + 0.0;  // -0 becomes 0
  return true;
}
