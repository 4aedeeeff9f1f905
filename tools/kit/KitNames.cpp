/*
 * Builds the names an exported kit uses: kit names made file-system safe and unique whatever their
 * case, instrument names from the General MIDI drum table, sample file names, and a compact list
 * of note numbers.
 */
#include "KitNames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "FileNameText.h"
#include "TextBytes.h"

namespace {

// General MIDI percussion, notes 35 to 81.
constexpr const char* kDrumNames[] = {
    "Acoustic Bass Drum", "Bass Drum 1",   "Side Stick",     "Acoustic Snare", "Hand Clap",      "Electric Snare",
    "Low Floor Tom",      "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat",   "Low Tom",        "Open Hi-Hat",
    "Low-Mid Tom",        "Hi-Mid Tom",    "Crash Cymbal 1", "High Tom",       "Ride Cymbal 1",  "Chinese Cymbal",
    "Ride Bell",          "Tambourine",    "Splash Cymbal",  "Cowbell",        "Crash Cymbal 2", "Vibraslap",
    "Ride Cymbal 2",      "Hi Bongo",      "Low Bongo",      "Mute Hi Conga",  "Open Hi Conga",  "Low Conga",
    "High Timbale",       "Low Timbale",   "High Agogo",     "Low Agogo",      "Cabasa",         "Maracas",
    "Short Whistle",      "Long Whistle",  "Short Guiro",    "Long Guiro",     "Claves",         "Hi Wood Block",
    "Low Wood Block",     "Mute Cuica",    "Open Cuica",     "Mute Triangle",  "Open Triangle"};
// kDrumNames[0] is note 35; its 47 entries end at note 81.
constexpr int kFirstDrumNote = 35;

}  // namespace

std::string KitNames::safe(const std::string& text) {
  return FileNameText::safe(text, kMostNameBytes, "kit");
}

std::string KitNames::unique(const std::string& name, std::set<std::string>& taken) {
  // Names are compared in lower case so that "Kit" and "kit" clash; e.g. with "kit" and "kit-2"
  // taken, "Kit" becomes "Kit-3".
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::string candidate = name;
  for (int n = 2; taken.count(lower(candidate)) != 0; ++n) candidate = name + "-" + std::to_string(n);
  taken.insert(lower(candidate));
  return candidate;
}

std::string KitNames::instrument(int note) {
  const int index = note - kFirstDrumNote;
  // Notes outside 35 to 81, including negative results of the subtraction, fall through to the
  // plain name; e.g. 36 gives "36 Bass Drum 1" and 100 gives "Note 100".
  if (index >= 0 && index < static_cast<int>(sizeof(kDrumNames) / sizeof(kDrumNames[0]))) {
    return std::to_string(note) + " " + kDrumNames[index];
  }
  return "Note " + std::to_string(note);
}

std::string KitNames::sampleFile(int note, int velocity) {
  char name[32];
  // Zero-padded fields sort the files by note and then velocity; note 36 at velocity 64 gives
  // n036-v064.wav.
  std::snprintf(name, sizeof(name), "n%03d-v%03d.wav", note, velocity);
  return name;
}

std::string KitNames::printable(const std::string& text) {
  return TextBytes::utf8(text);
}

std::string KitNames::noteList(const std::vector<int>& notes) {
  std::string text;
  for (size_t i = 0; i < notes.size();) {
    size_t j = i;
    while (j + 1 < notes.size() && notes[j + 1] == notes[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    if (j >= i + 2) {
      text += std::to_string(notes[i]) + " to " + std::to_string(notes[j]);
    } else {
      for (size_t k = i; k <= j; ++k) text += (k > i ? ", " : "") + std::to_string(notes[k]);
    }
    i = j + 1;
  }
  return text;
}
