// Names in XML files (Hydrogen's drumkit.xml): text that is well-formed as
// element content and inside attribute values, whatever bytes it came in
// (TextBytes); the document is UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "TextBytes.h"

class XmlText {
 public:
  // & < > " ' as entities; control characters dropped (multiLine keeps
  // line breaks, as '\n').
  static std::string escaped(std::string_view text, TextBytes::Lines lines = TextBytes::Lines::oneLine);
};
