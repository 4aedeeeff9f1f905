// The editing side of a VST3 plug-in: the edit controller (parameters with
// their descriptions and texts, its own state, the view), the host's
// component handler it reports user edits to, and the unit and program
// list description hosts read for Brakkum2's programs.
#pragma once

#include "Vst3ProcessInterfaces.h"

namespace vst3 {

using UnitID = int32;
using ProgramListID = int32;

// Unit 0 is the root unit.
inline constexpr UnitID kRootUnitId = 0;
inline constexpr UnitID kNoParentUnitId = -1;
// Put in a unit's programListId when the unit has no program list.
inline constexpr ProgramListID kNoProgramListId = -1;

// Size worked out: id 4 + three String128 (768) = 772, stepCount ends at 776, which is already
// 8-aligned for the double, then unitId and flags give 792. There is no padding, so i386's 4-byte
// double alignment gives the same size.
struct ParameterInfo {
  enum : int32 {
    kNoFlags = 0,
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsWrapAround = 1 << 2,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // Bits 5 through 14 have no name here.
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};

// Bits ORed together into the one argument of restartComponent.
enum RestartFlags : int32 {
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
};

// A user edit is reported per parameter id as beginEdit, any number of performEdit calls with
// normalized values, then endEdit; restartComponent takes RestartFlags bits.
class IComponentHandler : public FUnknown {
 public:
  virtual tresult VST3_API beginEdit(ParamID id) = 0;
  virtual tresult VST3_API performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult VST3_API endEdit(ParamID id) = 0;
  virtual tresult VST3_API restartComponent(int32 flags) = 0;
  static constexpr Uid iid = Uid::make(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

// Declared only, so createView can return a pointer to it.
class IPlugView;

// Its methods follow initialize and terminate in the table in this order, so moving or inserting
// one changes every slot after it for hosts compiled elsewhere.
class IEditController : public IPluginBase {
 public:
  virtual tresult VST3_API setComponentState(IBStream* state) = 0;
  virtual tresult VST3_API setState(IBStream* state) = 0;
  virtual tresult VST3_API getState(IBStream* state) = 0;
  virtual int32 VST3_API getParameterCount() = 0;
  virtual tresult VST3_API getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // String128 as a parameter decays to char16*; the callee writes up to 128 units, the terminating
  // zero included.
  virtual tresult VST3_API getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult VST3_API getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue VST3_API normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue VST3_API plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue VST3_API getParamNormalized(ParamID id) = 0;
  virtual tresult VST3_API setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult VST3_API setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* VST3_API createView(FIDString name) = 0;
  static constexpr Uid iid = Uid::make(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

// 4 + 4 + 256 + 4 = 268 bytes.
struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};

// 4 + 256 + 4 = 264 bytes.
struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};

class IUnitInfo : public FUnknown {
 public:
  virtual int32 VST3_API getUnitCount() = 0;
  virtual tresult VST3_API getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 VST3_API getProgramListCount() = 0;
  virtual tresult VST3_API getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  // programIndex counts within the list named by listId, not across units.
  virtual tresult VST3_API getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult VST3_API getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                          String128 attributeValue) = 0;
  virtual tresult VST3_API hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult VST3_API getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                               String128 name) = 0;
  virtual UnitID VST3_API getSelectedUnit() = 0;
  virtual tresult VST3_API selectUnit(UnitID unitId) = 0;
  virtual tresult VST3_API getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                                        UnitID& unitId) = 0;
  virtual tresult VST3_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
  static constexpr Uid iid = Uid::make(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

}  // namespace vst3

namespace vst3 {
// None of these records holds a pointer, and ParameterInfo's double already falls on 776, so one
// size holds on every target.
static_assert(sizeof(ParameterInfo) == 792);
static_assert(sizeof(UnitInfo) == 268 && sizeof(ProgramListInfo) == 264);
}  // namespace vst3
