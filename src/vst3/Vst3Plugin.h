// One VST3 instance of a drum instrument: component, audio processor, edit
// controller and unit description in one object (the factory's one class;
// getControllerClassId answers that there is no separate controller, so
// hosts take the controller from the component).
//
// process() splits each block where parameter changes fall: changes at
// frame f apply before frame f is rendered, note-ons start at their frame
// of the piece they fall in. A block without changes past its first frame
// renders in one piece, exactly as the VST 2.4 build renders a process
// call. Nothing on the audio path allocates, locks or calls the system: the
// room for blocks is reserved in setupProcessing.
//
// Parameters: ids 0..n-1 are the instrument's parameters in its own order,
// listed after the program-change parameter where there is one.
// A continuous value's normalized value is the stored value (0 to 1, passed
// on as a 32-bit float); a choice (the filter outputs) is a list of its
// choices, step s of n storing choice s's value; Brakkum2 has a
// program-change parameter (kProgramParameterId) and a program list whose
// names follow the bank. Texts are the editors': trunc(value x 100), the
// choice's label, the program's name. Values from the host are held within
// 0 to 1; NaN is refused.
//
// The component's state is the VST 2.4 chunk's bytes followed by the kit
// setup's record (KitState; a chunk alone loads with the default setup,
// anything else is refused and changes nothing); the controller's state is
// the current program (4 bytes, little-endian) where there are programs.
// State loads and program changes from the host's other threads reach the
// audio thread whole, between two blocks (LoadHandoff).
//
// Outputs: the main stereo bus ("Stereo Out", on by default), then an
// auxiliary stereo bus per voice ("Voice 3") and for the reverb return
// ("Reverb"), off until the host turns them on. A voice set to its own
// output plays there while its bus is on, else on the main bus. Notes
// follow the kit setup (notes, channel, choke groups).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Instrument.h"
#include "InstrumentBuild.h"
#include "LoadHandoff.h"
#include "Vst3ControllerInterfaces.h"
#include "Vst3ProcessInterfaces.h"
#include "Vst3ViewInterfaces.h"

class Vst3EditorView;

class Vst3Plugin final : public vst3::IComponent, public vst3::IAudioProcessor {
 public:
  static constexpr vst3::ParamID kProgramParameterId = 1000;
  static constexpr vst3::ProgramListID kProgramListId = 1;
  /// Parameter changes per block beyond this many points are dropped.
  static constexpr int32_t kMaxChanges = 2048;

  /// Null without the memory. The reference count starts at 1.
  static Vst3Plugin* create(const InstrumentBuild& build);

  // FUnknown: every interface of the object, the controller's included.
  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 VST3_API addRef() override;
  vst3::uint32 VST3_API release() override;

  // IPluginBase
  vst3::tresult VST3_API initialize(vst3::FUnknown* context) override;
  vst3::tresult VST3_API terminate() override;

  // IComponent
  vst3::tresult VST3_API getControllerClassId(vst3::TUID classId) override;
  vst3::tresult VST3_API setIoMode(vst3::IoMode mode) override;
  vst3::int32 VST3_API getBusCount(vst3::MediaType type, vst3::BusDirection dir) override;
  vst3::tresult VST3_API getBusInfo(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                    vst3::BusInfo& bus) override;
  vst3::tresult VST3_API getRoutingInfo(vst3::RoutingInfo& inInfo, vst3::RoutingInfo& outInfo) override;
  vst3::tresult VST3_API activateBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 index,
                                     vst3::TBool state) override;
  vst3::tresult VST3_API setActive(vst3::TBool state) override;
  /// The VST 2.4 chunk's bytes.
  vst3::tresult VST3_API setState(vst3::IBStream* state) override;
  vst3::tresult VST3_API getState(vst3::IBStream* state) override;

  // IAudioProcessor
  vst3::tresult VST3_API setBusArrangements(vst3::SpeakerArrangement* inputs, vst3::int32 numIns,
                                            vst3::SpeakerArrangement* outputs, vst3::int32 numOuts) override;
  vst3::tresult VST3_API getBusArrangement(vst3::BusDirection dir, vst3::int32 index,
                                           vst3::SpeakerArrangement& arr) override;
  vst3::tresult VST3_API canProcessSampleSize(vst3::int32 symbolicSampleSize) override;
  vst3::uint32 VST3_API getLatencySamples() override;
  vst3::tresult VST3_API setupProcessing(vst3::ProcessSetup& setup) override;
  vst3::tresult VST3_API setProcessing(vst3::TBool state) override;
  vst3::tresult VST3_API process(vst3::ProcessData& data) override;
  vst3::uint32 VST3_API getTailSamples() override;

  // For the views (Vst3EditorView), on the host's UI thread.
  const InstrumentBuild& instrumentBuild() const { return build; }
  Instrument& editedInstrument() { return *instrument; }
  vst3::IComponentHandler* componentHandler() const { return handler.load(); }
  void viewCreated(Vst3EditorView* view);
  void viewGone(Vst3EditorView* view);
  /// A user's edit in one view: every open view shows it.
  void showEdit(int32_t index, float value);

 private:
  // The edit controller and unit description: a part of the same object
  // (its queryInterface, addRef and release are the object's), kept apart
  // because its setState/getState are not the component's.
  class Controller final : public vst3::IEditController, public vst3::IUnitInfo {
   public:
    explicit Controller(Vst3Plugin& owner) : owner(owner) {}

    vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override {
      return owner.queryInterface(iid, obj);
    }
    vst3::uint32 VST3_API addRef() override { return owner.addRef(); }
    vst3::uint32 VST3_API release() override { return owner.release(); }
    vst3::tresult VST3_API initialize(vst3::FUnknown* context) override { return owner.initialize(context); }
    vst3::tresult VST3_API terminate() override { return owner.terminate(); }

    // IEditController
    /// Loads the component's state into the instrument the controller
    /// reads (the same one: a host that hands it over changes nothing).
    vst3::tresult VST3_API setComponentState(vst3::IBStream* state) override;
    /// The current program (4 bytes, little-endian) where there are
    /// programs; nothing otherwise.
    vst3::tresult VST3_API setState(vst3::IBStream* state) override;
    vst3::tresult VST3_API getState(vst3::IBStream* state) override;
    vst3::int32 VST3_API getParameterCount() override;
    vst3::tresult VST3_API getParameterInfo(vst3::int32 paramIndex, vst3::ParameterInfo& info) override;
    vst3::tresult VST3_API getParamStringByValue(vst3::ParamID id, vst3::ParamValue valueNormalized,
                                                 vst3::String128 string) override;
    vst3::tresult VST3_API getParamValueByString(vst3::ParamID id, vst3::TChar* string,
                                                 vst3::ParamValue& valueNormalized) override;
    vst3::ParamValue VST3_API normalizedParamToPlain(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
    vst3::ParamValue VST3_API plainParamToNormalized(vst3::ParamID id, vst3::ParamValue plainValue) override;
    vst3::ParamValue VST3_API getParamNormalized(vst3::ParamID id) override;
    vst3::tresult VST3_API setParamNormalized(vst3::ParamID id, vst3::ParamValue value) override;
    vst3::tresult VST3_API setComponentHandler(vst3::IComponentHandler* handler) override;
    vst3::IPlugView* VST3_API createView(vst3::FIDString name) override;

    // IUnitInfo
    vst3::int32 VST3_API getUnitCount() override;
    vst3::tresult VST3_API getUnitInfo(vst3::int32 unitIndex, vst3::UnitInfo& info) override;
    vst3::int32 VST3_API getProgramListCount() override;
    vst3::tresult VST3_API getProgramListInfo(vst3::int32 listIndex, vst3::ProgramListInfo& info) override;
    vst3::tresult VST3_API getProgramName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                          vst3::String128 name) override;
    vst3::tresult VST3_API getProgramInfo(vst3::ProgramListID listId, vst3::int32 programIndex,
                                          vst3::CString attributeId, vst3::String128 attributeValue) override;
    vst3::tresult VST3_API hasProgramPitchNames(vst3::ProgramListID listId, vst3::int32 programIndex) override;
    vst3::tresult VST3_API getProgramPitchName(vst3::ProgramListID listId, vst3::int32 programIndex,
                                               vst3::int16 midiPitch, vst3::String128 name) override;
    vst3::UnitID VST3_API getSelectedUnit() override;
    vst3::tresult VST3_API selectUnit(vst3::UnitID unitId) override;
    vst3::tresult VST3_API getUnitByBus(vst3::MediaType type, vst3::BusDirection dir, vst3::int32 busIndex,
                                        vst3::int32 channel, vst3::UnitID& unitId) override;
    vst3::tresult VST3_API setUnitProgramData(vst3::int32 listOrUnitId, vst3::int32 programIndex,
                                              vst3::IBStream* data) override;

   private:
    Vst3Plugin& owner;
  };

  explicit Vst3Plugin(const InstrumentBuild& build);
  ~Vst3Plugin();

  struct Change {
    int32_t frame;
    int32_t order;  // arrival order, for changes at the same frame
    vst3::ParamID id;
    double value;  // normalized, as the host sent it
  };
  int32_t gatherChanges(vst3::IParameterChanges* changes, int32_t frames);
  void applyChange(const Change& change);
  void takeNotes(vst3::IEventList* events, int32_t from, int32_t to, int32_t frames);
  /// Reads a state of exactly the chunk's size and loads it between two
  /// blocks; false (nothing changed) for anything else.
  bool loadChunk(vst3::IBStream* state);
  /// A program chosen off the audio thread, made between two blocks.
  void chooseProgram(int32_t program);
  static bool applyLoad(void* self, const LoadHandoff::Load& load);
  /// Every view shows the instrument's values anew.
  void reloadViews();

  /// After a program change: the next processed block reports every
  /// parameter's value as an output change, so that a host keeping its own
  /// copy of the values learns the program's (see process()).
  void programChanged() { valuesToReport.store(true, std::memory_order_relaxed); }
  void reportValues(vst3::IParameterChanges* changes);

  bool hasPrograms() const { return description.programCount > 1; }
  int32_t programCount() const { return description.programCount; }
  int32_t parameterCount() const { return description.parameterCount(); }
  int32_t programFromValue(double value) const;
  double programValue(int32_t program) const;
  void programName(int32_t program, char name[25]) const;

 public:
  /// Parameter `index`'s normalized value for a stored value, and the value
  /// to store for a normalized one (NaN for NaN: no setting).
  double normalizedOf(int32_t index, float stored) const;
  float storedOf(int32_t index, double normalized) const;

 private:
  const ParameterSlot& slotOf(int32_t index) const { return description.slotOf(index); }
  /// Steps of a parameter: choices - 1 for a choice, 0 for a continuous one.
  int32_t stepsOf(int32_t index) const { return std::max(slotOf(index).choiceCount - 1, 0); }

  const InstrumentBuild& build;
  const InstrumentDescription& description;
  Controller controller{*this};
  std::atomic<uint32_t> references{1};
  std::atomic<bool> valuesToReport{false};
  // Bit b: the host turned on output bus b (the main bus always plays).
  std::atomic<uint32_t> activeBuses{0};
  std::unique_ptr<Instrument> instrument;
  std::unique_ptr<Change[]> changes;
  std::unique_ptr<LoadHandoff> handoff;
  std::atomic<vst3::IComponentHandler*> handler{nullptr};
  // The views made and not yet released.
  std::vector<Vst3EditorView*> views;
};
