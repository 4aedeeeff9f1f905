/*
 * Builds names and labels for a rendered kit. It turns free text into file names that are legal on
 * Windows and elsewhere, and makes them distinct ignoring case. It labels drum notes from the
 * General MIDI percussion table, names sample files with fixed widths, and masks unprintable bytes
 * for messages. It also folds sorted note lists into ranges. The functions share no state; unique
 * depends on the caller passing the same `taken` set to every call.
 */
#include "KitNames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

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
constexpr int kFirstDrumNote = 35;

// The unsigned char cast keeps tolower defined for bytes above 0x7F.
std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with or without an
// extension, in any case.
bool deviceName(const std::string& name) {
  // Only the part before the first dot counts, so "Com1.wav" checks "com1"; with no dot, find
  // gives npos and the whole name is checked.
  const std::string base = lower(name.substr(0, name.find('.')));
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  // Exactly one digit 1 to 9 follows, so "com0" and "com10" pass as ordinary names.
  return base.size() == 4 && (base.rfind("com", 0) == 0 || base.rfind("lpt", 0) == 0) && base[3] >= '1' &&
         base[3] <= '9';
}

}  // namespace

std::string KitNames::safe(const std::string& text) {
  std::string name;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Spaces become '-'; control bytes, bytes 0x7F and up (each byte of a multi-byte character)
    // and reserved characters become '_': "Kit: A/B" gives "Kit_-A_B".
    if (c == ' ') {
      name += '-';
    } else if (byte < 0x20 || byte >= 0x7F || std::strchr("/\\:*?\"<>|", c)) {
      name += '_';
    } else {
      name += c;
    }
  }
  // Windows drops trailing dots; a leading one hides the file elsewhere.
  while (!name.empty() && name.front() == '.') name.erase(name.begin());
  // Truncating before the trailing dots are stripped means a cut that ends on a dot still loses
  // it.
  if (name.size() > kMostNameBytes) name.resize(kMostNameBytes);
  while (!name.empty() && name.back() == '.') name.pop_back();
  // Text that was empty or only dots falls back to "kit".
  if (name.empty()) name = "kit";
  if (deviceName(name)) name += '_';
  return name;
}

std::string KitNames::unique(const std::string& name, std::set<std::string>& taken) {
  std::string candidate = name;
  // Lowercased lookups make "Kit" collide with an earlier "kit" and become "Kit-2", then "Kit-3"
  // and so on until free; the lowercased pick is stored so later calls avoid it.
  for (int n = 2; taken.count(lower(candidate)) != 0; ++n) candidate = name + "-" + std::to_string(n);
  taken.insert(lower(candidate));
  return candidate;
}

std::string KitNames::instrument(int note) {
  const int index = note - kFirstDrumNote;
  // The table holds 47 names, notes 35 to 81: note 38 gives index 3 and "38 Acoustic Snare".
  if (index >= 0 && index < static_cast<int>(sizeof(kDrumNames) / sizeof(kDrumNames[0]))) {
    return std::to_string(note) + " " + kDrumNames[index];
  }
  // Notes outside the table, such as 30, give "Note 30".
  return "Note " + std::to_string(note);
}

std::string KitNames::sampleFile(int note, int velocity) {
  char name[32];
  // Three-digit zero padding keeps names sorting by note then velocity: note 36, velocity 100
  // gives "n036-v100.wav".
  std::snprintf(name, sizeof(name), "n%03d-v%03d.wav", note, velocity);
  return name;
}

std::string KitNames::printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return shown;
}

std::string KitNames::noteList(const std::vector<int>& notes) {
  std::string text;
  for (size_t i = 0; i < notes.size();) {
    size_t j = i;
    while (j + 1 < notes.size() && notes[j + 1] == notes[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    // Only runs of three or more become a range; a pair is listed as two notes.
    if (j >= i + 2) {
      text += std::to_string(notes[i]) + " to " + std::to_string(notes[j]);
    } else {
      for (size_t k = i; k <= j; ++k) text += (k > i ? ", " : "") + std::to_string(notes[k]);
    }
    i = j + 1;
  }
  return text;
}
