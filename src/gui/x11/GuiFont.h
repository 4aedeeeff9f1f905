// The fixed-width bitmap font the X11 build writes its text in, compiled into
// the library from Debian's xfonts-base by embed-font.py at build time: no
// installed font, font server or font library is used at run time.
#pragma once

#include <cstdint>

struct GuiFont {
  int cellWidth;   // every character's advance
  int cellHeight;  // ascent plus descent: the height of a line of text
  int ascent;      // rows above the baseline
  int firstChar;   // the first character held
  int charCount;   // characters held; any other is drawn as a blank cell
  // cellHeight row masks per character, top row first; bit c set means the
  // pixel in column c of the cell is ink.
  const uint16_t* rows;

  // The row masks of a character, or null for one the font does not hold.
  const uint16_t* glyph(char c) const {
    const int code = static_cast<unsigned char>(c);
    if (code < firstChar || code >= firstChar + charCount) return nullptr;
    return rows + static_cast<long>(code - firstChar) * cellHeight;
  }
};

extern const GuiFont guiFont;
