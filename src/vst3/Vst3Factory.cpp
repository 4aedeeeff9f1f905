/*
 * Answers a host's questions about the module's one class from instrumentBuild's description, and
 * makes instances of it. Each info call builds the class ID afresh from four 32-bit words.
 * describeClass fills the three record kinds with one template, adding the extra fields only where
 * the record has sub-categories. createInstance checks the class ID, makes a Vst3Plugin and hands
 * back the interface the host asked for.
 */
#include "Vst3Factory.h"

#include <cstring>

#include "Vst3Plugin.h"

using namespace vst3;

tresult VST3_API Vst3Factory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknown::iid.matches(iid) || IPluginFactory::iid.matches(iid) || IPluginFactory2::iid.matches(iid) ||
      IPluginFactory3::iid.matches(iid)) {
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

Uid Vst3Factory::classId() const {
  const InstrumentDescription& data = instrumentBuild().description;
  return Uid::make(data.vst3ClassId[0], data.vst3ClassId[1], data.vst3ClassId[2], data.vst3ClassId[3]);
}

tresult VST3_API Vst3Factory::getFactoryInfo(PFactoryInfo* info) {
  const InstrumentDescription& data = instrumentBuild().description;
  if (!info) return kInvalidArgument;
  // Zeroing first leaves every unused byte and field at zero.
  std::memset(info, 0, sizeof(*info));
  copyText8(info->vendor, data.vendor, 64);
  copyText8(info->url, data.vendorUrl, 256);
  copyText8(info->email, kEmail, 128);
  // kUnicode tells the host it may ask for the UTF-16 records through getClassInfoUnicode.
  info->flags = PFactoryInfo::kUnicode;
  return kResultOk;
}

namespace {

// A record's text in its own width: 8-bit (PClassInfo, PClassInfo2) or
// UTF-16 (PClassInfoW).
void copyInfoText(char* to, const char* text, int capacity) {
  copyText8(to, text, capacity);
}
void copyInfoText(char16* to, const char* text, int capacity) {
  copyText16(to, text, capacity);
}

// What a class info record says of our one class: the second and the wide
// records (those with sub-categories) add vendor, version and SDK.
template <class Info>
tresult describeClass(int32 index, Info* info, const Uid& id) {
  const InstrumentDescription& data = instrumentBuild().description;
  // Only index 0 exists, matching countClasses returning 1.
  if (index != 0 || !info) return kInvalidArgument;
  std::memset(info, 0, sizeof(*info));
  id.copyTo(info->cid);
  info->cardinality = kManyInstances;
  copyText8(info->category, kAudioModuleClass, 32);
  copyInfoText(info->name, data.name, 64);
  // This is decided at compile time, so PClassInfo, which lacks subCategories, never names those
  // fields.
  if constexpr (requires { info->subCategories; }) {
    info->classFlags = 0;
    copyText8(info->subCategories, Vst3Factory::kSubCategories, 128);
    copyInfoText(info->vendor, data.vendor, 64);
    copyInfoText(info->version, data.version, 64);
    copyInfoText(info->sdkVersion, Vst3Factory::kSdkVersion, 64);
  }
  return kResultOk;
}

}  // namespace

tresult VST3_API Vst3Factory::getClassInfo(int32 index, PClassInfo* info) {
  return describeClass(index, info, classId());
}

tresult VST3_API Vst3Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  return describeClass(index, info, classId());
}

tresult VST3_API Vst3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  return describeClass(index, info, classId());
}

tresult VST3_API Vst3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!classId().matches(cid)) return kNoInterface;
  Vst3Plugin* plugin = Vst3Plugin::create(instrumentBuild());
  if (!plugin) return kOutOfMemory;
  const tresult result = plugin->queryInterface(iid, obj);
  // create gives the plugin one reference, and a successful query adds the host's. Releasing ours
  // leaves the host's alone, or deletes the plugin when the interface was refused.
  plugin->release();
  return result;
}

tresult VST3_API Vst3Factory::setHostContext(FUnknown* /*context*/) {
  // The host context is accepted but not kept.
  return kResultOk;
}
