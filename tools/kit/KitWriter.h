// Writes an exported kit's descriptions around its samples: an SFZ file
// for any SFZ sampler, and a Hydrogen drumkit (drumkit.xml, valid against
// Hydrogen's drumkit.xsd) with the same packed as .h2drumkit (a gzipped tar
// of the kit's folder, as Hydrogen's installer takes it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KitWriter {
 public:
  // One velocity layer of a note: it plays for velocities low to high.
  struct Layer {
    int velocity = 127;
    int low = 1;
    int high = 127;
    std::string file;  // the sample's file name
  };
  struct Instrument {
    int note = 36;
    std::string name;
    std::vector<Layer> layers;  // by velocity, softest first
    int chokeGroup = 0;         // 1 and up: a note of the same group stops it; 0 none
  };
  struct Kit {
    std::string name;     // safe on every file system (KitNames::safe)
    std::string source;   // one line: what the kit was rendered from
    std::string details;  // the settings, a line each
    std::vector<Instrument> instruments;
  };

  // The layers' velocity ranges: each from one above the layer below (1
  // for the softest) up to its own velocity; the loudest up to 127.
  static std::vector<Layer> layersFor(const std::vector<int>& velocities);

  // DIR/<kit>.sfz, its samples in DIR/<kit>/: one region per sample (key,
  // lovel, hivel, sample), each played to its end at its own level; the
  // regions of an instrument in a choke group are in the SFZ group of its
  // number and turned off by it (group=G off_by=G).
  static std::string sfz(const Kit& kit);
  // DIR/hydrogen/<kit>/drumkit.xml beside the samples already there: one
  // instrument per note, its layers as Hydrogen's layers, the note as the
  // instrument's MIDI note, its choke group as its mute group (the same
  // number; -1 for none).
  static std::string hydrogenXml(const Kit& kit);
  // The archive (DIR/<kit>.h2drumkit) written into archive: the kit's
  // folder as <kit>/..., entries sorted,
  // owners 0, times fixed at `mtime` (seconds since 1970), gzip without a
  // time stamp: the same kit gives the same bytes.
  static bool writeArchive(const std::string& kitFolder, const std::string& archive, const Kit& kit, int64_t mtime,
                           std::string& error);
};
