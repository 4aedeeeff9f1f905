// The VST3 edition's foundation, declared from the format's published facts:
// the scalar types, result codes, 16-byte class and interface identifiers
// and the reference-counted base interface every object answers through.
//
// Layout rules: every interface is a class of pure virtual methods only (no
// virtual destructor), so its table of methods is the same on Windows (COM)
// and with the Itanium C++ ABI on Linux: queryInterface, addRef, release,
// then each derived interface's methods in declaration order. On 32-bit
// Windows every method is __stdcall. Records use the compiler's natural
// alignment (which on i386 Linux places doubles and 64-bit integers at 4).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#define VST3_API __stdcall
#else
#define VST3_API
#endif

namespace vst3 {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using tresult = int32_t;
using TBool = uint8_t;
using char16 = char16_t;
using TChar = char16_t;
using FIDString = const char*;
using String128 = char16[128];
using CString = const char*;

// Result codes: COM's HRESULT values on Windows, small numbers elsewhere.
#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// A class or interface identifier: written as four 32-bit numbers, stored
// as 16 bytes. Windows keeps COM's GUID order (the first number and the
// two halves of the second little-endian, the rest big-endian); every
// other platform stores all four numbers big-endian.
using TUID = char[16];

struct Uid {
  uint8_t bytes[16];

  static constexpr Uid make(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
    Uid id{};
#if defined(_WIN32)
    const uint8_t head[8] = {static_cast<uint8_t>(l1),       static_cast<uint8_t>(l1 >> 8),
                             static_cast<uint8_t>(l1 >> 16), static_cast<uint8_t>(l1 >> 24),
                             static_cast<uint8_t>(l2 >> 16), static_cast<uint8_t>(l2 >> 24),
                             static_cast<uint8_t>(l2),       static_cast<uint8_t>(l2 >> 8)};
    for (int i = 0; i < 8; ++i) id.bytes[i] = head[i];
#else
    for (int i = 0; i < 4; ++i) id.bytes[i] = static_cast<uint8_t>(l1 >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) id.bytes[4 + i] = static_cast<uint8_t>(l2 >> (24 - 8 * i));
#endif
    for (int i = 0; i < 4; ++i) id.bytes[8 + i] = static_cast<uint8_t>(l3 >> (24 - 8 * i));
    for (int i = 0; i < 4; ++i) id.bytes[12 + i] = static_cast<uint8_t>(l4 >> (24 - 8 * i));
    return id;
  }

  bool matches(const void* tuid) const {
    return tuid && std::memcmp(bytes, tuid, 16) == 0;
  }
  void copyTo(char* tuid) const {
    std::memcpy(tuid, bytes, 16);
  }
};

class FUnknown {
 public:
  virtual tresult VST3_API queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 VST3_API addRef() = 0;
  virtual uint32 VST3_API release() = 0;
  static constexpr Uid iid = Uid::make(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

// initialize/terminate: the first and last calls an object of a plug-in
// class gets, with the host's context object.
class IPluginBase : public FUnknown {
 public:
  virtual tresult VST3_API initialize(FUnknown* context) = 0;
  virtual tresult VST3_API terminate() = 0;
  static constexpr Uid iid = Uid::make(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

// Writes `text` (ASCII or UTF-8 limited to ASCII) into a 16-bit text of
// `capacity` units, terminated.
inline void copyText16(char16* to, const char* text, int capacity) {
  int i = 0;
  for (; text && text[i] != '\0' && i < capacity - 1; ++i) to[i] = static_cast<char16>(static_cast<uint8_t>(text[i]));
  to[i] = 0;
}

// Copies `text` into an 8-bit field of `capacity` bytes, terminated.
inline void copyText8(char* to, const char* text, int capacity) {
  int i = 0;
  for (; text && text[i] != '\0' && i < capacity - 1; ++i) to[i] = text[i];
  to[i] = '\0';
}

}  // namespace vst3
