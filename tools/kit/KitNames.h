// Names in an exported kit: kit and file names that every file system
// takes, and the instruments' names after the General MIDI drum map.
#pragma once

#include <set>
#include <string>
#include <vector>

class KitNames {
 public:
  // The longest kit name written (a folder and file name prefix).
  static constexpr size_t kMostNameBytes = 64;

  // text as a name safe on every file system (FileNameText::safe): at most
  // kMostNameBytes, "kit" when nothing is left.
  static std::string safe(const std::string& text);
  // name, or name-2, name-3, ... if a name equal to it but for case is in
  // taken (file systems that ignore case would mix them up); the result is
  // added to taken (in lower case).
  static std::string unique(const std::string& name, std::set<std::string>& taken);
  // "36 Bass Drum 1" after the General MIDI drum map (notes 35 to 81),
  // "Note 100" for the others.
  static std::string instrument(int note);
  // The sample of a note at a velocity: "n036-v127.wav".
  static std::string sampleFile(int note, int velocity);
  // "36, 38, 40 to 45": note numbers in order, runs of three or more joined.
  static std::string noteList(const std::vector<int>& notes);
  // A name for a message or a text file: UTF-8 of any bytes, one line
  // (TextBytes::utf8).
  static std::string printable(const std::string& text);
};
