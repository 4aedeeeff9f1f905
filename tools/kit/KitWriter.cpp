/*
 * Turns a Kit's instruments and layers into an SFZ text, a Hydrogen drumkit.xml and a gzipped tar
 * archive of the Hydrogen folder. layersFor derives the velocity ranges that both descriptions
 * use. sfz and hydrogenXml only build strings for the caller to write. writeArchive reads
 * drumkit.xml and the sample files back from disk, so it must run after they are written. Layer
 * file names are relative to the kit's folder in every output.
 */
#include "KitWriter.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "SfzText.h"
#include "XmlText.h"

namespace {

namespace fs = std::filesystem;

std::string xmlText(const std::string& text) {
  return XmlText::escaped(text);
}

// A velocity boundary on Hydrogen's scale of 0 to 1 (MIDI velocity / 127),
// halfway between two MIDI velocities, so that none falls on it.
std::string hydrogenVelocity(double midiVelocity) {
  // Example: the layer 33 to 64 gets min (33 - 0.5) / 127 = 0.255906 and max 64.5 / 127 =
  // 0.507874, with %.6g keeping six significant digits.
  const double value = std::clamp(midiVelocity / 127.0, 0.0, 1.0);
  char text[32];
  std::snprintf(text, sizeof(text), "%.6g", value);
  return text;
}

std::string archiveError(archive* handle) {
  const char* text = archive_error_string(handle);
  // libarchive may give no message; this keeps the error text nonempty.
  return text ? text : "no reason given";
}

}  // namespace

std::vector<KitWriter::Layer> KitWriter::layersFor(const std::vector<int>& velocities) {
  // Sorting and removing duplicates makes the input order irrelevant: {127, 64, 64} gives the
  // layers 1-64 and 65-127.
  std::vector<int> sorted = velocities;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<Layer> layers;
  int low = 1;
  for (const int velocity : sorted) {
    Layer layer;
    layer.velocity = velocity;
    layer.low = low;
    layer.high = velocity;
    layers.push_back(layer);
    low = velocity + 1;
  }
  // The loudest layer is widened to 127 even if its velocity is lower, e.g. {100} gives one layer
  // 1-127; an empty list gives no layers.
  if (!layers.empty()) layers.back().high = 127;
  return layers;
}

std::string KitWriter::sfz(const Kit& kit) {
  // The choke sentence of the header comment appears only if some instrument has a group.
  const bool choked = std::any_of(kit.instruments.begin(), kit.instruments.end(),
                                  [](const Instrument& instrument) { return instrument.chokeGroup > 0; });
  std::string text = SfzText::comment(kit.name + ": " + kit.source + (kit.details.empty() ? "" : "\n") + kit.details +
                                      "\nOne region per sample: its note, velocity range and file; each plays to its "
                                      "end\nat its own level (the next layer up plays louder notes)" +
                                      (choked ? ", unless a note of its\nchoke group (group, off_by) stops it." : "."));
  // one_shot plays each sample to its end regardless of note-off, and amp_veltrack=0 keeps
  // velocity from scaling the level, since each layer already carries its own.
  text += "\n<global> loop_mode=one_shot amp_veltrack=0\n\n";
  for (const Instrument& instrument : kit.instruments) {
    text += SfzText::comment(instrument.name);
    const std::string group = std::to_string(instrument.chokeGroup);
    for (const Layer& layer : instrument.layers) {
      // group and off_by share one number, so a note of any instrument in that group stops the
      // others; sample paths are relative to the SFZ file.
      text += "<region> key=" + std::to_string(instrument.note) + " lovel=" + std::to_string(layer.low) +
              " hivel=" + std::to_string(layer.high) +
              (instrument.chokeGroup > 0 ? " group=" + group + " off_by=" + group : std::string()) +
              " sample=" + SfzText::value(kit.name + "/" + layer.file) + "\n";
    }
  }
  return text;
}

std::string KitWriter::hydrogenXml(const Kit& kit) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<drumkit_info xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns=\"http://www.hydrogen-music.org/drumkit\">\n";
  xml += " <name>" + xmlText(kit.name) + "</name>\n";
  xml += " <author>drumrender</author>\n";
  xml += " <info>" +
         XmlText::escaped(kit.source + (kit.details.empty() ? "" : "\n") + kit.details, TextBytes::Lines::multiLine) +
         "</info>\n";
  xml += " <license></license>\n <image></image>\n <imageLicense></imageLicense>\n";
  xml +=
      " <componentList>\n  <drumkitComponent>\n   <id>0</id>\n   <name>Main</name>\n   <volume>1</volume>\n"
      "  </drumkitComponent>\n </componentList>\n";
  xml += " <instrumentList>\n";
  int id = 0;
  for (const Instrument& instrument : kit.instruments) {
    xml += "  <instrument>\n";
    // Instrument ids run 0, 1, 2 and so on in kit order.
    xml += "   <id>" + std::to_string(id++) + "</id>\n";
    xml += "   <name>" + xmlText(instrument.name) + "</name>\n";
    // Stereo samples in the middle; velocity chooses the layer, whose
    // sample carries the level of its velocity already.
    xml +=
        "   <volume>1</volume>\n   <isMuted>false</isMuted>\n   <isSoloed>false</isSoloed>\n   <pan>0</pan>\n"
        "   <pitchOffset>0</pitchOffset>\n   <randomPitchFactor>0</randomPitchFactor>\n   <gain>1</gain>\n"
        "   <applyVelocity>false</applyVelocity>\n   <filterActive>false</filterActive>\n"
        "   <filterCutoff>1</filterCutoff>\n   <filterResonance>0</filterResonance>\n   <Attack>0</Attack>\n"
        "   <Decay>0</Decay>\n   <Sustain>1</Sustain>\n   <Release>1000</Release>\n";
    xml += "   <muteGroup>" + std::to_string(instrument.chokeGroup > 0 ? instrument.chokeGroup : -1) + "</muteGroup>\n";
    xml += "   <midiOutChannel>-1</midiOutChannel>\n";
    xml += "   <midiOutNote>" + std::to_string(instrument.note) + "</midiOutNote>\n";
    xml +=
        "   <isStopNote>false</isStopNote>\n   <sampleSelectionAlgo>VELOCITY</sampleSelectionAlgo>\n"
        "   <isHihat>-1</isHihat>\n   <lower_cc>0</lower_cc>\n   <higher_cc>127</higher_cc>\n"
        "   <FX1Level>0</FX1Level>\n   <FX2Level>0</FX2Level>\n   <FX3Level>0</FX3Level>\n"
        "   <FX4Level>0</FX4Level>\n";
    xml += "   <instrumentComponent>\n    <component_id>0</component_id>\n    <gain>1</gain>\n";
    for (const Layer& layer : instrument.layers) {
      xml += "    <layer>\n";
      xml += "     <filename>" + xmlText(layer.file) + "</filename>\n";
      // Bounds move half a velocity outward so each MIDI velocity falls inside exactly one layer;
      // the lowest layer starts at 0 and the highest ends at 1.
      xml += "     <min>" + hydrogenVelocity(layer.low == 1 ? 0.0 : layer.low - 0.5) + "</min>\n";
      xml += "     <max>" + hydrogenVelocity(layer.high == 127 ? 127.0 : layer.high + 0.5) + "</max>\n";
      xml += "     <gain>1</gain>\n     <pitch>0</pitch>\n    </layer>\n";
    }
    xml += "   </instrumentComponent>\n  </instrument>\n";
  }
  xml += " </instrumentList>\n</drumkit_info>\n";
  return xml;
}

bool KitWriter::writeArchive(const std::string& kitFolder, const std::string& archivePath, const Kit& kit,
                             int64_t mtime, std::string& error) {
  // drumkit.xml plus every layer's file, sorted with duplicates dropped, which fixes the entry
  // order.
  std::vector<std::string> files = {"drumkit.xml"};
  for (const Instrument& instrument : kit.instruments) {
    for (const Layer& layer : instrument.layers) files.push_back(layer.file);
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());

  archive* out = archive_write_new();
  // On any failure the handle is freed and the partial archive file is removed before the error is
  // returned.
  const auto fail = [&](const std::string& why) {
    error = archivePath + ": " + why;
    archive_write_free(out);
    fs::remove(archivePath);
    return false;
  };
  // A ustar tar with gzip, leaving out the gzip header's time stamp so the same input gives the
  // same bytes.
  if (archive_write_set_format_ustar(out) != ARCHIVE_OK || archive_write_add_filter_gzip(out) != ARCHIVE_OK ||
      archive_write_set_options(out, "gzip:!timestamp") != ARCHIVE_OK ||
      archive_write_open_filename(out, archivePath.c_str()) != ARCHIVE_OK) {
    return fail("cannot write the archive (" + archiveError(out) + ")");
  }
  archive_entry* entry = archive_entry_new();
  // One entry object is reused, cleared first so that no field of the previous file carries over;
  // owner, group and mtime are fixed for the same reason as the gzip option.
  const auto header = [&](const std::string& name, mode_t type, unsigned permissions, int64_t size) {
    archive_entry_clear(entry);
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, type);
    archive_entry_set_perm(entry, permissions);
    archive_entry_set_size(entry, size);
    archive_entry_set_mtime(entry, static_cast<time_t>(mtime), 0);
    archive_entry_set_uid(entry, 0);
    archive_entry_set_gid(entry, 0);
    archive_entry_set_uname(entry, "root");
    archive_entry_set_gname(entry, "root");
    return archive_write_header(out, entry) == ARCHIVE_OK;
  };
  // The kit's folder comes first as a directory entry, so every file unpacks under <kit>/.
  bool ok = header(kit.name + "/", AE_IFDIR, 0755, 0);
  for (const std::string& file : files) {
    if (!ok) break;
    std::ifstream in(fs::path(kitFolder) / file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened leaves failbit set without eof and fails here; a file read to
    // its end keeps the stream usable.
    if (!in.good() && !in.eof()) {
      archive_entry_free(entry);
      return fail("cannot read " + (fs::path(kitFolder) / file).string());
    }
    // A short data write counts as a failure just as a header error does; ok ends the loop at the
    // first one.
    ok = header(kit.name + "/" + file, AE_IFREG, 0644, static_cast<int64_t>(bytes.size())) &&
         archive_write_data(out, bytes.data(), bytes.size()) == static_cast<la_ssize_t>(bytes.size());
  }
  archive_entry_free(entry);
  // Closing flushes the gzip stream, so its result is checked as well.
  if (!ok || archive_write_close(out) != ARCHIVE_OK) {
    return fail("cannot write the archive (" + archiveError(out) + ")");
  }
  archive_write_free(out);
  return true;
}
