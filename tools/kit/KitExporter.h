// drumrender --kit: renders an instrument into sample kits, one kit per
// program. For every note the plug-in answers (each note 0..127 tried
// alone) and every velocity layer, one one-shot sample from a fresh
// instance, until the sound has stayed below -90 dBFS for 50 ms, its quiet
// end trimmed. Writes per kit an SFZ file with the samples in a folder of
// the kit's name, a Hydrogen drumkit in hydrogen/<kit>/ and the same as
// <kit>.h2drumkit; and a README.txt naming where the kits came from. The
// folder is made, or taken when empty or written by an earlier export
// (OwnedFolder); a folder holding anything else is refused, and an export
// that fails removes what it made.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "WavWriter.h"

class NoteRenderer;
class OwnedFolder;

class KitExporter {
 public:
  struct Program {
    int index = -1;    // -1: the state the instrument was set up in
    std::string name;  // the program's name ("" for none)
  };

  struct Settings {
    std::string folder;
    std::string baseName;  // the start of every kit name ("Brakkum2")
    std::string source;    // what the kits are rendered from, one line
    std::string details;   // the settings, a line each
    std::vector<int> velocities = {32, 64, 96, 127};
    int64_t maxFrames = 0;
    WavWriter::SampleFormat format = WavWriter::SampleFormat::pcm24;
    std::string formatText = "24-bit";
    double gainDb = 0.0;
    std::optional<double> normalize;  // the loudest sample's peak in dBFS
    int64_t archiveTime = 0;          // the time stamp of the archives' entries
    // The kit setup's choke groups (1 to 4) by the notes that start them:
    // a kit's instruments of one group stop each other.
    std::map<int, int> chokeGroups;
  };

  KitExporter(NoteRenderer& noteRenderer, Settings kitSettings)
      : renderer(noteRenderer), settings(std::move(kitSettings)) {}

  // Exports one kit per program. 0 when at least one kit was written, else
  // the tool's exit status after a message on stderr.
  int run(const std::vector<Program>& programs);

 private:
  struct Written {
    std::string name;
    std::string program;
    std::vector<int> notes;
    size_t samples = 0;
  };

  int exportKit(OwnedFolder& out, const Program& program, const std::string& kitName, Written& written);

  NoteRenderer& renderer;
  Settings settings;
};
