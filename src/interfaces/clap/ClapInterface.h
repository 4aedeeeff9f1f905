// The parts of the CLAP 1.x C interface this edition uses, declared here in
// our own names: record layouts, identifier strings, constants and the order
// of every function pointer are those plug-ins and hosts exchange, so a
// record declared here is the record a host hands over. The plug-in side
// (src/clap) and the test host (tools/hosts/clap) both include it.
//
// Layout rules: plain C records, natural alignment, bool is one byte, every
// function a C function pointer (the default calling convention on each of
// our targets).
#pragma once

#include <cstddef>
#include <cstdint>

namespace clap {

// ---------------------------------------------------------------- basics

struct Version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};

/// The interface version we are written against (1.2.2). A host of any 1.x
/// loads us; a version below 1 is not CLAP.
inline constexpr Version kVersion = {1, 2, 2};
// Only the major number is compared: {1, 0, 0} and {1, 9, 3} pass, {0, 9, 9} fails, and a major
// above 1 passes as well.
inline constexpr bool compatible(const Version& v) {
  return v.major >= 1;
}

using Id = uint32_t;
// The all-ones value, 4294967295, marks an absent id.
inline constexpr Id kInvalidId = UINT32_MAX;

// Sizes of the fixed character arrays in AudioPortInfo, NotePortInfo and ParamInfo; they are part
// of those records' layouts, so changing them moves every later field a host reads.
inline constexpr size_t kNameSize = 256;
inline constexpr size_t kPathSize = 1024;

struct Host;
struct Plugin;

// ---------------------------------------------------------------- entry and factory

/// The one symbol a library exports, named "clap_entry".
struct PluginEntry {
  // Fields stay in this order, because a host reads them at fixed offsets from the exported
  // symbol.
  Version clapVersion;
  bool (*init)(const char* pluginPath);
  void (*deinit)();
  // Given an id such as kPluginFactoryId, returns an untyped pointer that the caller casts to the
  // record the id names.
  const void* (*getFactory)(const char* factoryId);
};

inline constexpr const char* kPluginFactoryId = "clap.plugin-factory";

struct PluginDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  /// Null-terminated list.
  const char* const* features;
};

struct PluginFactory {
  // Descriptor indices run from 0 to one below getPluginCount's result, and createPlugin picks a
  // plug-in by the id string of one of those descriptors.
  uint32_t (*getPluginCount)(const PluginFactory* factory);
  const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
  const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};

// ---------------------------------------------------------------- host and plug-in

struct Host {
  Version clapVersion;
  // The host's own pointer; the plug-in passes this record back into each function below.
  void* hostData;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  const void* (*getExtension)(const Host* host, const char* extensionId);
  void (*requestRestart)(const Host* host);
  void (*requestProcess)(const Host* host);
  void (*requestCallback)(const Host* host);
};

struct Process;

// The int32_t value that process returns; the enum's underlying type keeps it at that width.
enum ProcessStatus : int32_t {
  kProcessError = 0,
  kProcessContinue = 1,
  kProcessContinueIfNotQuiet = 2,
  kProcessTail = 3,
  kProcessSleep = 4,
};

struct Plugin {
  const PluginDescriptor* desc;
  // The plug-in's own object; every function below receives this record and reaches its object
  // through it.
  void* pluginData;
  bool (*init)(const Plugin* plugin);
  void (*destroy)(const Plugin* plugin);
  bool (*activate)(const Plugin* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void (*deactivate)(const Plugin* plugin);
  bool (*startProcessing)(const Plugin* plugin);
  void (*stopProcessing)(const Plugin* plugin);
  void (*reset)(const Plugin* plugin);
  int32_t (*process)(const Plugin* plugin, const Process* process);
  const void* (*getExtension)(const Plugin* plugin, const char* id);
  void (*onMainThread)(const Plugin* plugin);
};

// ---------------------------------------------------------------- events

inline constexpr uint16_t kCoreEventSpace = 0;

// Numbers in the core event space; a type is read by these values only when the header's spaceId
// is kCoreEventSpace.
enum EventType : uint16_t {
  kNoteOn = 0,
  kNoteOff = 1,
  kNoteChoke = 2,
  kNoteEnd = 3,
  kNoteExpression = 4,
  kParamValue = 5,
  kParamMod = 6,
  kParamGestureBegin = 7,
  kParamGestureEnd = 8,
  kTransport = 9,
  kMidi = 10,
  kMidiSysex = 11,
  kMidi2 = 12,
};

enum EventFlags : uint32_t {
  kEventIsLive = 1u << 0,
  kEventDontRecord = 1u << 1,
};

// Every event starts with this header: a reader checks spaceId and type, then casts the header's
// address to the matching record, such as NoteEvent or MidiEvent.
struct EventHeader {
  uint32_t size;  // of the whole event, header included
  uint32_t time;  // frame inside the block
  uint16_t spaceId;
  uint16_t type;
  uint32_t flags;
};

struct NoteEvent {
  EventHeader header;
  int32_t noteId;  // -1: none
  int16_t portIndex;
  int16_t channel;  // -1: any
  int16_t key;      // 0 to 127, -1: any
  double velocity;  // 0 to 1
};

// The cookie pointer follows paramId, so its offset depends on pointer size: 16 + 4 = 20 is
// already aligned for 4-byte pointers and rounds up to 24 for 8-byte ones.
struct ParamValueEvent {
  EventHeader header;
  Id paramId;
  void* cookie;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};

struct ParamGestureEvent {
  EventHeader header;
  Id paramId;
};

struct MidiEvent {
  EventHeader header;
  uint16_t portIndex;
  // One MIDI message of up to three bytes, with the status byte first.
  uint8_t data[3];
};

struct InputEvents {
  void* ctx;
  // Events are read by index from 0 to size() - 1; ctx is the list owner's own pointer.
  uint32_t (*size)(const InputEvents* list);
  const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
  void* ctx;
  // Returns false when the list could not take the event.
  bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};

// ---------------------------------------------------------------- process

struct AudioBuffer {
  // Each points to channelCount channel pointers, holding 32-bit or 64-bit samples.
  float** data32;
  double** data64;
  uint32_t channelCount;
  uint32_t latency;
  // One bit per channel, bit n for channel n, set when that channel holds a single constant value
  // over the whole block.
  uint64_t constantMask;
};

struct EventTransport;

struct Process {
  int64_t steadyTime;  // -1: not known
  // An event's header time is a frame index below this count.
  uint32_t framesCount;
  const EventTransport* transport;  // may be null
  const AudioBuffer* audioInputs;
  AudioBuffer* audioOutputs;
  uint32_t audioInputsCount;
  uint32_t audioOutputsCount;
  const InputEvents* inEvents;
  const OutputEvents* outEvents;
};

// ---------------------------------------------------------------- extensions

inline constexpr const char* kExtAudioPorts = "clap.audio-ports";
// Like kExtAudioPorts above, each of these strings is passed to a getExtension function and names
// the record of function pointers declared under its heading below.
inline constexpr const char* kExtNotePorts = "clap.note-ports";
inline constexpr const char* kExtParams = "clap.params";
inline constexpr const char* kExtState = "clap.state";
inline constexpr const char* kExtGui = "clap.gui";
inline constexpr const char* kExtTimerSupport = "clap.timer-support";
inline constexpr const char* kExtPosixFdSupport = "clap.posix-fd-support";
inline constexpr const char* kExtThreadCheck = "clap.thread-check";

// audio-ports
inline constexpr const char* kPortStereo = "stereo";
enum AudioPortFlags : uint32_t {
  kAudioPortIsMain = 1u << 0,
  kAudioPortSupports64Bits = 1u << 1,
  kAudioPortPrefers64Bits = 1u << 2,
  kAudioPortRequiresCommonSampleSize = 1u << 3,
};

struct AudioPortInfo {
  Id id;
  char name[kNameSize];
  uint32_t flags;
  uint32_t channelCount;
  const char* portType;
  // Names the port of the other direction that may share buffers with this one, or kInvalidId when
  // there is none.
  Id inPlacePair;
};

struct PluginAudioPorts {
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

// note-ports
enum NoteDialect : uint32_t {
  kDialectClap = 1u << 0,
  kDialectMidi = 1u << 1,
  kDialectMidiMpe = 1u << 2,
  kDialectMidi2 = 1u << 3,
};

struct NotePortInfo {
  Id id;
  // An OR of NoteDialect bits, while preferredDialect holds a single one of them.
  uint32_t supportedDialects;
  uint32_t preferredDialect;
  char name[kNameSize];
};

struct PluginNotePorts {
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};

// params
enum ParamFlags : uint32_t {
  // Bit flags combined by OR into ParamInfo::flags.
  kParamIsStepped = 1u << 0,
  kParamIsPeriodic = 1u << 1,
  kParamIsHidden = 1u << 2,
  kParamIsReadonly = 1u << 3,
  kParamIsBypass = 1u << 4,
  kParamIsAutomatable = 1u << 5,
  kParamRequiresProcess = 1u << 15,
  kParamIsEnum = 1u << 16,
};

struct ParamInfo {
  Id id;
  uint32_t flags;
  // An opaque pointer chosen by the plug-in and carried back in ParamValueEvent.
  void* cookie;
  char name[kNameSize];
  char module[kPathSize];
  double minValue;
  double maxValue;
  double defaultValue;
};

struct PluginParams {
  uint32_t (*count)(const Plugin* plugin);
  bool (*getInfo)(const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
  bool (*getValue)(const Plugin* plugin, Id paramId, double* value);
  bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* buffer, uint32_t capacity);
  bool (*textToValue)(const Plugin* plugin, Id paramId, const char* text, double* value);
  void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

enum ParamRescanFlags : uint32_t {
  // Flags for HostParams::rescan, combined by OR.
  kRescanValues = 1u << 0,
  kRescanText = 1u << 1,
  kRescanInfo = 1u << 2,
  kRescanAll = 1u << 3,
};

struct HostParams {
  void (*rescan)(const Host* host, uint32_t flags);
  void (*clear)(const Host* host, Id paramId, uint32_t flags);
  void (*requestFlush)(const Host* host);
};

// state
struct IStream {
  void* ctx;
  /// Bytes read, 0 at the end, below 0 on an error.
  int64_t (*read)(const IStream* stream, void* buffer, uint64_t size);
};

// Because write may take fewer bytes than asked, a saver repeats the call with the rest until
// everything is written or the result is negative.
struct OStream {
  void* ctx;
  /// Bytes written (maybe fewer than asked), below 0 on an error.
  int64_t (*write)(const OStream* stream, const void* buffer, uint64_t size);
};

struct PluginState {
  bool (*save)(const Plugin* plugin, const OStream* stream);
  bool (*load)(const Plugin* plugin, const IStream* stream);
};

struct HostState {
  void (*markDirty)(const Host* host);
};

// gui
inline constexpr const char* kWindowApiX11 = "x11";
inline constexpr const char* kWindowApiWin32 = "win32";

struct Window {
  const char* api;
  // The member that holds the window follows api: kWindowApiX11 selects x11, the X11 Window id,
  // and kWindowApiWin32 selects win32.
  union {
    void* cocoa;
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct GuiResizeHints {
  bool canResizeHorizontally;
  bool canResizeVertically;
  bool preserveAspectRatio;
  uint32_t aspectRatioWidth;
  uint32_t aspectRatioHeight;
};

struct PluginGui {
  bool (*isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
  bool (*getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
  bool (*create)(const Plugin* plugin, const char* api, bool isFloating);
  void (*destroy)(const Plugin* plugin);
  bool (*setScale)(const Plugin* plugin, double scale);
  bool (*getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*canResize)(const Plugin* plugin);
  bool (*getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
  bool (*adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
  bool (*setParent)(const Plugin* plugin, const Window* window);
  bool (*setTransient)(const Plugin* plugin, const Window* window);
  void (*suggestTitle)(const Plugin* plugin, const char* title);
  bool (*show)(const Plugin* plugin);
  bool (*hide)(const Plugin* plugin);
};

struct HostGui {
  void (*resizeHintsChanged)(const Host* host);
  bool (*requestResize)(const Host* host, uint32_t width, uint32_t height);
  bool (*requestShow)(const Host* host);
  bool (*requestHide)(const Host* host);
  void (*closed)(const Host* host, bool wasDestroyed);
};

// timer-support
struct PluginTimerSupport {
  void (*onTimer)(const Plugin* plugin, Id timerId);
};

struct HostTimerSupport {
  // Writes the new timer's id into timerId; onTimer later receives that same id.
  bool (*registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
  bool (*unregisterTimer)(const Host* host, Id timerId);
};

// posix-fd-support
enum PosixFdFlags : uint32_t {
  // Bits for registerFd, modifyFd and onFd, combined by OR.
  kFdRead = 1u << 0,
  kFdWrite = 1u << 1,
  kFdError = 1u << 2,
};

struct PluginPosixFdSupport {
  void (*onFd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
  bool (*registerFd)(const Host* host, int fd, uint32_t flags);
  bool (*modifyFd)(const Host* host, int fd, uint32_t flags);
  bool (*unregisterFd)(const Host* host, int fd);
};

// thread-check
struct HostThreadCheck {
  bool (*isMainThread)(const Host* host);
  bool (*isAudioThread)(const Host* host);
};

// Layouts every host relies on (doubles at the target's natural alignment,
// as a host built with the target's compiler lays them out).
static_assert(sizeof(Version) == 12);
// 4 + 4 + 2 + 2 + 4 for size, time, spaceId, type and flags, with no padding.
static_assert(sizeof(EventHeader) == 16);
// Header 16, noteId 4, then portIndex and channel 2 each put key at 24; velocity then lands at the
// next double boundary, which is 32 where doubles align to 8 and 28 where they align to 4.
static_assert(offsetof(NoteEvent, key) == 24 && offsetof(NoteEvent, velocity) == 24 + alignof(double));
static_assert(offsetof(ParamValueEvent, cookie) == (sizeof(void*) == 8 ? 24u : 20u));
// id and flags take 8 bytes and cookie follows them, so name starts at 16 with 8-byte pointers and
// at 12 with 4-byte ones.
static_assert(offsetof(ParamInfo, name) == 8 + sizeof(void*));
// The two arrays add 256 + 1024 bytes. With 8-byte pointers, 16 + 1280 = 1296 is already a
// multiple of 8. With 4-byte pointers, 1292 rounds up to 1296 where doubles align to 8 and stays
// 1292 where they align to 4.
static_assert(offsetof(ParamInfo, minValue) ==
              (8 + sizeof(void*) + kNameSize + kPathSize + alignof(double) - 1) / alignof(double) * alignof(double));

}  // namespace clap
