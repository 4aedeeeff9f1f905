// One loaded instrument as the tools see it, whatever its plug-in format:
// VST 2.4 (native library, or a 32-bit DLL through the PE loader), LV2
// (lilv), VST3 and CLAP. Each format's host implements it; drumrender,
// vstinfo and the kit export use only this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "KitSetup.h"
#include "MidiMessage.h"

struct InstrumentDescription;

class InstrumentHost {
 public:
  virtual ~InstrumentHost() = default;

  // "VST 2.4", "LV2", "VST3" or "CLAP".
  virtual const char* format() const = 0;

  // Loads and starts the instrument named by `pathOrUri` (a library, a
  // bundle folder or a plug-in URI, as the format knows them) at
  // `sampleRate`, for blocks of up to `maxBlockFrames`. False with `error`
  // set (naming the file and the reason) when it cannot.
  virtual bool load(const std::string& pathOrUri, double sampleRate, int32_t maxBlockFrames, std::string& error) = 0;

  // The instrument's own name and the identity the format gives it (VST 2.4
  // unique ID as text, LV2 URI, VST3 class ID, CLAP id).
  virtual std::string name() const = 0;
  virtual std::string identity() const = 0;

  // Parameters in the instrument's own order (index = voice x slots + slot).
  virtual int32_t parameterCount() const = 0;
  // The name hosts show, and a short key that stays stable (LV2 port symbol,
  // VST3/CLAP parameter id as text, VST 2.4 index as text).
  virtual std::string parameterName(int32_t index) const = 0;
  virtual std::string parameterKey(int32_t index) const = 0;
  // The index whose name or key is `nameOrKey`, or -1.
  virtual int32_t parameterIndex(const std::string& nameOrKey) const;
  virtual float parameter(int32_t index) const = 0;
  // Takes effect at the start of the next render().
  virtual void setParameter(int32_t index, float value) = 0;
  // The text the plug-in shows for the parameter's current value, and the
  // steps of a stepped one (0: continuous), where the format asks the
  // plug-in for them ("" and 0 where it does not: LV2 hosts print port
  // values themselves).
  virtual std::string parameterText(int32_t /*index*/) const { return {}; }
  virtual int32_t parameterSteps(int32_t /*index*/) const { return 0; }

  // Programs (Brakkum2's four); an instrument without them answers 1 and 0.
  virtual int32_t programCount() const { return 1; }
  virtual int32_t program() const { return 0; }
  // The name of program `program` ("" when the instrument names none or the
  // number is out of range).
  virtual std::string programName(int32_t /*program*/) const { return {}; }
  virtual bool setProgram(int32_t /*program*/, std::string& error) {
    error = "this plug-in has no programs";
    return false;
  }
  // Where the program parameter stands in the plug-in's parameter list
  // (hosts restore values in list order), -1 where there is none.
  virtual int32_t programParameterPosition() const { return -1; }

  // The saved state: the VST 2.4 chunk's bytes in every format that carries
  // one. False with error set when the format or the instrument cannot.
  virtual bool getState(std::vector<uint8_t>& state, std::string& error) = 0;
  virtual bool setState(const std::vector<uint8_t>& state, std::string& error) = 0;

  // What a format has beyond the common ground; a tool asks before it uses
  // it. Programs and a chunk (every format but LV2, whose state is its
  // control values):
  virtual bool keepsChunks() const { return true; }
  // Parameters found by name or key as well as by index (not VST 2.4):
  virtual bool findsParametersByName() const { return true; }
  // VST 2.4's preset (.fxp) and bank (.fxb) files beside the raw chunk:
  // loadStateFile takes the file's bytes (keepProgram: a bank's current
  // program does not replace the one selected), saveStateFile writes the
  // form `path`'s ending names.
  virtual bool readsPresetFiles() const { return false; }
  virtual bool loadStateFile(const std::string& /*path*/, const std::vector<uint8_t>& /*bytes*/, bool /*keepProgram*/,
                             std::string& error) {
    error = std::string("a ") + format() + " plug-in reads no preset or bank files";
    return false;
  }
  virtual bool saveStateFile(const std::string& path, std::vector<uint8_t>& /*bytes*/, std::string& error) {
    error = path + ": a " + format() + " plug-in writes no preset or bank files";
    return false;
  }
  // Presets the format names, by URI or label (LV2):
  virtual bool hasNamedPresets() const { return false; }
  virtual bool applyPreset(const std::string& preset, std::string& error) {
    error = preset + ": a " + std::string(format()) + " plug-in has no named presets";
    return false;
  }
  // The vendor's name ("" where the format gives none) and the identity as
  // a reader is shown it ("unique ID 0x54524D58"; identity() elsewhere).
  virtual std::string vendor() const { return {}; }
  virtual std::string identityText() const { return identity(); }
  // The name that tells this build from the others (name(); VST 2.4, whose
  // two Trommex builds share one, the library file's).
  virtual std::string buildName() const { return name(); }
  // The name the plug-in gives its current program where the format asks
  // for it apart from the program list (VST 2.4), else "".
  virtual std::string currentProgramName() const { return {}; }

  // Renders `frames` frames (any count; the host splits past its block
  // length) with `events` at their frames inside the block (sorted).
  virtual void render(const std::vector<MidiMessage>& events, float* left, float* right, int32_t frames) = 0;

  // Separate outputs (VST3 audio output buses, CLAP audio output ports,
  // the outputs of an LV2 Multi plug-in): the stereo pairs the plug-in
  // offers, pair 0 the main one (then, for our instruments, a pair per
  // voice and the reverb return's); 1 where the format or the plug-in has
  // no more.
  virtual int32_t outputPairs() const { return 1; }
  // The name the plug-in gives a pair (a VST3 bus's, a CLAP port's, what
  // the names of an LV2 pair's two ports share); "" out of range.
  virtual std::string outputPairName(int32_t pair) const { return pair == 0 ? "Main" : std::string(); }
  // Renders as render() does, into every pair at once: `channels` holds
  // 2 x outputPairs() buffers of `frames` frames (pair 0 left and right,
  // then pair 1, ...), each of them written. Where the kit setup puts a
  // voice on its own output, it plays there and not on the main pair.
  // (render() gives the main pair alone: a VST3 or CLAP plug-in then has
  // no other pair for such a voice and plays it on the main one, an LV2
  // Multi plug-in plays it on its own ports, unheard.)
  virtual void renderPairs(const std::vector<MidiMessage>& events, float* const* channels, int32_t frames) {
    render(events, channels[0], channels[1], frames);
  }
  // Asked before load(): of a bundle of several plug-ins, take the one
  // with the most outputs (an LV2 instrument's Multi plug-in, also when
  // the URI names its stereo plug-in). Formats with one plug-in per file
  // have nothing to choose.
  virtual void preferMostOutputs() {}

  // The kit setup (KitSetup: each voice's output, choke group and note,
  // the return's output, the MIDI channel) of one of this project's
  // instruments, where the format keeps it: VST3 and CLAP in the state
  // after the chunk, LV2 in its setup control ports. The instrument's
  // description (InstrumentCatalogue) where it keeps one, else null.
  virtual const InstrumentDescription* kitDescription() const { return nullptr; }
  // The setup as the plug-in holds it now. False with error set where it
  // keeps none.
  virtual bool kitSetup(KitSetup::Values& /*values*/, std::string& error) {
    error = noKitSetup();
    return false;
  }
  // Takes every field of `values`; a value the instrument has no room for
  // (KitSetup::valid, or a voice on its own output where there are no
  // outputs for it) is refused whole. False with error set.
  virtual bool setKitSetup(const KitSetup::Values& /*values*/, std::string& error) {
    error = noKitSetup();
    return false;
  }

 protected:
  std::string noKitSetup() const {
    return "a " + std::string(format()) + " plug-in keeps no kit setup (outputs, choke groups, notes, channel)";
  }
};

inline int32_t InstrumentHost::parameterIndex(const std::string& nameOrKey) const {
  for (int32_t k = 0; k < parameterCount(); ++k)
    if (parameterKey(k) == nameOrKey || parameterName(k) == nameOrKey) return k;
  return -1;
}
