// One CLAP plug-in instance of a drum instrument: the adapter between the
// CLAP plug-in record with its extensions and an Instrument.
//
// Audio: the stereo main output, then a stereo port per voice ("Voice 3")
// and the reverb return's ("Reverb"), no inputs; a voice set to its own
// output plays into its port when the host gives it buffers, else into the
// main one. Notes: one note port taking CLAP note-ons and MIDI note-ons,
// heard as the kit setup says (channel, notes, choke groups), each starting
// its voices at its frame; CLAP velocity v plays as MIDI velocity round(127 v), at least 1
// (ParameterValues::midiVelocity: NaN and v <= 0 start nothing), so MIDI 100
// and CLAP 100/127 sound alike. Output buffers that cannot take a block get
// silence and the block answers an error. Parameters (ClapParameters):
// a value event takes effect at its frame, the block rendered in two pieces
// there; events at a block's start leave it whole, so a block renders as the
// VST 2.4 build renders a process call. flush applies values while the host
// does not process. State: the VST 2.4 chunk's bytes and the kit setup's
// record (KitState).
//
// Threads, as the host calls us: init, activate, state, parameter infos and
// texts on the main thread; process on the audio thread; flush on either,
// never beside process. Values the audio thread changes (program, values)
// reach the host's view through request_callback and a rescan on the main
// thread. Nothing on the audio path allocates, locks or calls the system.
// Every host extension is optional.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "ClapEdition.h"
#include "ClapInterface.h"
#include "ClapParameters.h"
#include "EditorChannel.h"
#include "LoadHandoff.h"

// Checking builds: debug builds and the sanitizer builds.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CLAP_THREAD_CHECKS 1
#else
#define CLAP_THREAD_CHECKS 0
#endif

class ClapGui;

class ClapPlugin {
 public:
  /// The factory record of a library holding one plug-in.
  static const clap::PluginFactory* factory(const ClapEdition& edition);

  ClapPlugin(const ClapEdition& edition, const clap::Host* host);
  ~ClapPlugin();
  ClapPlugin(const ClapPlugin&) = delete;
  ClapPlugin& operator=(const ClapPlugin&) = delete;

  const clap::Plugin* record() const { return &plugin; }
  Instrument* getInstrument() { return instrument.get(); }

  // For the editor (ClapGui), on the host's main thread.
  const ClapEdition& clapEdition() const { return edition; }
  const clap::Host* clapHost() const { return host; }
  const clap::HostTimerSupport* timerSupport() const { return hostTimer; }
  const clap::HostPosixFdSupport* fdSupport() const { return hostFd; }
  EditorChannel& editorChannel() { return channel; }
  /// The editor runs without the host's timer: each host change asks for
  /// a main-thread callback instead.
  void setEditorUntimed(bool untimed) { guiUntimed.store(untimed, std::memory_order_relaxed); }
  /// Queues the editor's edit for the host's next process or flush call and
  /// asks for a flush while the host does not process; a host that has not
  /// taken the edits for a long while reads every value again instead.
  void sendEdit(const EditorChannel::Edit& edit);
  /// The instrument parameter's value as the host sees it.
  double clapValueOf(int32_t index) const;
  /// In checking builds (CLAP_THREAD_CHECKS), with a host that has
  /// thread-check: stops the program when `call`, a host function for the
  /// main thread only, is about to be called from another thread.
  void expectMainThread(const char* call) const;

 private:
  static ClapPlugin& of(const clap::Plugin* plugin) { return *static_cast<ClapPlugin*>(plugin->pluginData); }
  static const void* extension(const char* id);

  bool init();
  bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  int32_t process(const clap::Process& process);
  void onMainThread();

  /// Applies one host event (a value or a note) at `frame` of the piece
  /// about to render.
  void applyValue(const clap::ParamValueEvent& event);
  void takeNote(const clap::EventHeader& event, uint32_t frame);
  void flush(const clap::InputEvents* in);

  bool getValue(clap::Id id, double& value);
  bool valueToText(clap::Id id, double value, char* buffer, uint32_t capacity);
  bool textToValue(clap::Id id, const char* text, double& value);

  bool saveState(const clap::OStream& stream);
  /// The chunk, alone or with the setup's record (KitState), loaded
  /// between two blocks (LoadHandoff); anything else is refused and changes
  /// nothing.
  bool loadState(const clap::IStream& stream);
  static bool applyLoad(void* self, const LoadHandoff::Load& load);

  /// The host's view of every value is out of date: a rescan now (main
  /// thread) or at the next main-thread callback (audio thread).
  void valuesChangedOnAudioThread();
  void rescanValues();
  /// The editor's queued edits as output events at frame 0, in order, until
  /// the host refuses one.
  void drainEdits(const clap::OutputEvents* out);

  /// The host changed instrument parameter `index` (process or flush): the
  /// editor shows it at its next tick.
  void hostChangedValue(int32_t index);
  /// gui extension calls.
  bool createGui(const char* api, bool isFloating);

  const ClapEdition& edition;
  const clap::Host* const host;
  clap::Plugin plugin;
  ClapParameters parameters;
  std::unique_ptr<Instrument> instrument;
  std::unique_ptr<LoadHandoff> handoff;

  // The host's optional extensions (null when it has none).
  const clap::HostParams* hostParams = nullptr;
  const clap::HostThreadCheck* hostThreadCheck = nullptr;

  const clap::HostTimerSupport* hostTimer = nullptr;
  const clap::HostPosixFdSupport* hostFd = nullptr;

  bool active = false;
  std::atomic<bool> processing{false};
  std::atomic<bool> rescanPending{false};

  // The editor while the host has one, its edits on their way to the host
  // and the host's changes on their way to it.
  std::unique_ptr<ClapGui> gui;
  EditorChannel channel;
  // An editor is open that the host's timer does not tick.
  std::atomic<bool> guiUntimed{false};
};
