// The plug-in factory of a VST3 module holding one instrument class: its
// vendor, the class's infos (8-bit, with sub-categories, and 16-bit) and
// new instances. One static object per module; its reference count is a
// formality. It describes the build the module is made of
// (instrumentBuild()).
#pragma once

#include "Vst3FactoryInterfaces.h"
#include "InstrumentBuild.h"

class Vst3Factory final : public vst3::IPluginFactory3 {
 public:
  Vst3Factory() = default;

  vst3::tresult VST3_API queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 VST3_API addRef() override { return 1; }
  vst3::uint32 VST3_API release() override { return 1; }

  vst3::tresult VST3_API getFactoryInfo(vst3::PFactoryInfo* info) override;
  vst3::int32 VST3_API countClasses() override { return 1; }
  vst3::tresult VST3_API getClassInfo(vst3::int32 index, vst3::PClassInfo* info) override;
  vst3::tresult VST3_API createInstance(vst3::FIDString cid, vst3::FIDString iid, void** obj) override;
  vst3::tresult VST3_API getClassInfo2(vst3::int32 index, vst3::PClassInfo2* info) override;
  vst3::tresult VST3_API getClassInfoUnicode(vst3::int32 index, vst3::PClassInfoW* info) override;
  vst3::tresult VST3_API setHostContext(vst3::FUnknown* context) override;

  /// The class ID's bytes in this platform's order.
  vst3::Uid classId() const;

  /// What the class infos say, for moduleinfo.json too.
  static constexpr const char* kSdkVersion = "VST 3.7.9";
  static constexpr const char* kSubCategories = "Instrument|Drum";
  static constexpr const char* kEmail = "";
};
