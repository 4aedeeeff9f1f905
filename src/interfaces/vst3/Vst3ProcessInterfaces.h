// The audio side of a VST3 plug-in: the component with its buses and state,
// the audio processor with its setup and process call, and what the host
// hands to the process call (audio buffers, events, parameter changes) and
// to state calls (a byte stream).
#pragma once

#include "Vst3Base.h"

namespace vst3 {

using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using IoMode = int32;
using Sample32 = float;
using Sample64 = double;

// The numbers are fixed by the interface; both sides pass them as plain int32.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// Each channel is one bit of a 64-bit mask; kStereo is 1 | 2 = 3.
inline constexpr SpeakerArrangement kSpeakerL = 1 << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1 << 1;
inline constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;

// read and write return the byte count actually moved through their last argument, and seek takes
// one of the three modes listed here.
class IBStream : public FUnknown {
 public:
  enum : int32 { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  virtual tresult VST3_API read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult VST3_API write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult VST3_API seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult VST3_API tell(int64* pos) = 0;
  static constexpr Uid iid = Uid::make(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
};

// 4 + 4 + 4 + 256 + 4 + 4 = 276, no pointers or doubles, so the size is the same on all targets.
struct BusInfo {
  enum : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  int32 busType;
  uint32 flags;
};

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};

// Its methods come after initialize and terminate in this order; the table layout depends on it.
class IComponent : public IPluginBase {
 public:
  // Fills the 16 bytes of classId, the same count Uid::copyTo writes.
  virtual tresult VST3_API getControllerClassId(TUID classId) = 0;
  virtual tresult VST3_API setIoMode(IoMode mode) = 0;
  virtual int32 VST3_API getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult VST3_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult VST3_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult VST3_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult VST3_API setActive(TBool state) = 0;
  virtual tresult VST3_API setState(IBStream* state) = 0;
  virtual tresult VST3_API getState(IBStream* state) = 0;
  static constexpr Uid iid = Uid::make(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// Events. Only note-ons are read here; the other kinds are listed so that
// the record's union has its full size.
struct NoteOnEvent {
  // 2 + 2 + 4 + 4 + 4 + 4 = 20 bytes, the largest union member on 32-bit targets.
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;  // 0 to 1
  int32 length;
  int32 noteId;
};

struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

// Holds a pointer, so it is 12 bytes on 32-bit and 16 on 64-bit.
struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

struct NoteExpressionValueEvent {
  uint32 typeId;
  int32 noteId;
  double value;
};

// On 64-bit this is 12 bytes, 4 padding bytes and an 8-byte pointer, 24 in all, the largest union
// member there.
struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

struct ChordEvent {
  int16 root;
  int16 bassNote;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct ScaleEvent {
  int16 root;
  int16 mask;
  uint16 textLen;
  const TChar* text;
};

struct LegacyMIDICCOutEvent {
  uint8 controlNumber;
  int8 channel;
  int8 value;
  int8 value2;
};

// 64-bit: header 20 bytes, union at 24 and 24 wide, 48 in all. 32-bit Windows: the union's 8-byte
// alignment (from the double) puts it at 24 and rounds noteOn's 20 to 24, again 48. i386 Linux:
// 4-byte alignment puts the union at 20, 20 wide, 40 in all.
struct Event {
  enum EventTypes : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
    kNoteExpressionTextEvent = 5,
    kChordEvent = 6,
    kScaleEvent = 7,
    kLegacyMIDICCOutEvent = 65535
  };
  int32 busIndex;
  int32 sampleOffset;
  double ppqPosition;
  uint16 flags;
  // Selects which union member is valid; only the one it names may be read.
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;
    ChordEvent chord;
    ScaleEvent scale;
    LegacyMIDICCOutEvent midiCCOut;
  };
};

class IEventList : public FUnknown {
 public:
  virtual int32 VST3_API getEventCount() = 0;
  virtual tresult VST3_API getEvent(int32 index, Event& e) = 0;
  virtual tresult VST3_API addEvent(Event& e) = 0;
  static constexpr Uid iid = Uid::make(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID VST3_API getParameterId() = 0;
  virtual int32 VST3_API getPointCount() = 0;
  // Both results come back through the references, each point being a sample offset in the block
  // and a normalized value.
  virtual tresult VST3_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  virtual tresult VST3_API addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
  static constexpr Uid iid = Uid::make(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

// One IParamValueQueue per parameter that changed, reached by index from 0 to getParameterCount()
// - 1.
class IParameterChanges : public FUnknown {
 public:
  virtual int32 VST3_API getParameterCount() = 0;
  virtual IParamValueQueue* VST3_API getParameterData(int32 index) = 0;
  virtual IParamValueQueue* VST3_API addParameterData(const ParamID& id, int32& index) = 0;
  static constexpr Uid iid = Uid::make(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// Which union member is valid follows the symbolicSampleSize of the call. 64-bit: 4 + 4 padding +
// 8 + 8 = 24. i386 Linux: the uint64 aligns at 4, giving 4 + 8 + 4 = 16.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};

// Three int32 end at 12. The double is placed at 16 when doubles are 8-aligned (24 in all), or at
// 12 on i386 Linux (20 in all).
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  double sampleRate;
};

// Declared only; ProcessData carries just a pointer to it.
struct ProcessContext;  // transport and tempo: not read by these instruments

// Five int32 end at 20, then seven pointers follow: on 64-bit they start at 24 (24 + 56 = 80), on
// 32-bit at 20 (20 + 28 = 48).
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

// These come right after queryInterface, addRef and release in this order; hosts call by slot.
class IAudioProcessor : public FUnknown {
 public:
  virtual tresult VST3_API setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                              int32 numOuts) = 0;
  virtual tresult VST3_API getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult VST3_API canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 VST3_API getLatencySamples() = 0;
  virtual tresult VST3_API setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult VST3_API setProcessing(TBool state) = 0;
  virtual tresult VST3_API process(ProcessData& data) = 0;
  virtual uint32 VST3_API getTailSamples() = 0;
  static constexpr Uid iid = Uid::make(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

}  // namespace vst3

namespace vst3 {
// The records' sizes hosts lay out: 64-bit, 32-bit Windows (8-byte doubles)
// and i386 Linux (doubles and 64-bit integers at 4 bytes).
static_assert(sizeof(BusInfo) == 276);
#if defined(__x86_64__) || defined(_M_X64) || defined(__aarch64__)
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24);
static_assert(sizeof(AudioBusBuffers) == 24 && sizeof(ProcessSetup) == 24 && sizeof(ProcessData) == 80);
#elif defined(_WIN32)
static_assert(sizeof(Event) == 48 && offsetof(Event, noteOn) == 24);
static_assert(sizeof(AudioBusBuffers) == 24 && sizeof(ProcessSetup) == 24 && sizeof(ProcessData) == 48);
#else
// i386 Linux branch: 4-byte alignment for doubles and 64-bit integers gives the smaller sizes
// worked out at each record above.
static_assert(sizeof(Event) == 40 && offsetof(Event, noteOn) == 20);
static_assert(sizeof(AudioBusBuffers) == 16 && sizeof(ProcessSetup) == 20 && sizeof(ProcessData) == 48);
#endif
}  // namespace vst3
