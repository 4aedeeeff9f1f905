// Names in Turtle files (LV2 bundles and presets): a string literal and an
// IRI that every Turtle reader (serd, sord, lilv) takes, whatever bytes the
// name came in (TextBytes).
#pragma once

#include <string>
#include <string_view>

#include "TextBytes.h"

class TurtleText {
 public:
  // "text" with quotes and backslashes escaped; line breaks dropped
  // (oneLine: names and labels) or written as \n (multiLine).
  static std::string literal(std::string_view text, TextBytes::Lines lines = TextBytes::Lines::oneLine);
  // <iri>: bytes an IRI may not hold (spaces, < > " { } | ^ ` \, control
  // characters) percent-encoded; a name beyond ASCII as its UTF-8 bytes,
  // percent-encoded too, so that the IRI is plain ASCII.
  static std::string iri(std::string_view text);
  // The same without the angle brackets (what a tool prints).
  static std::string iriText(std::string_view text);
};
