// Test library for the PE loader: C++ start-up and shutdown, relocated
// pointers, cdecl and stdcall exports, a float result in ST0, a double
// from an imported math function, stdcall imports in a loop, thread
// storage, exceptions, the heap, imports by ordinal and by name from a
// neighbouring library, one import the loader does not implement, console
// output, bitmap resources and window classes.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern "C" int triple(int x);                 // peordinal.dll, imported by ordinal
extern "C" int quadruple(int x);              // peordinal.dll, imported by name
extern "C" __declspec(dllimport) int __badioinfo;  // msvcrt.dll data the loader does not provide

namespace {

struct Announcer {
  Announcer() { OutputDebugStringA("constructed"); }
  ~Announcer() { OutputDebugStringA("destroyed"); }
} announcer;

const char* const kWords[] = {"alpha", "beta", "gamma"};
int twice(int x) {
  return 2 * x;
}
int negate(int x) {
  return -x;
}
int (*const kTable[])(int) = {twice, negate};
const char* volatile greetingText = "relocated pointers work";
__thread int threadCounter;
HINSTANCE moduleHandle;

}  // namespace

#define EXPORT extern "C" __declspec(dllexport)

EXPORT int add(int a, int b) {
  return a + b;
}
EXPORT int __stdcall multiply(int a, int b) {
  return a * b;
}
EXPORT const char* greeting() {
  return greetingText;
}
EXPORT int wordLength(int i) {
  return static_cast<int>(std::strlen(kWords[i]));
}
EXPORT int applyTable(int i, int x) {
  return kTable[i](x);
}
EXPORT float scaled(float x) {
  return x * 0.5f;
}
EXPORT int log10Times1000(double x) {
  return static_cast<int>(std::lround(std::log10(x) * 1000.0));
}

EXPORT int lastErrorLoop(int n) {
  int sum = 0;
  for (int i = 1; i <= n; ++i) {
    SetLastError(static_cast<DWORD>(i));
    sum += static_cast<int>(GetLastError());
  }
  return sum;
}

EXPORT int bumpThreadCounter() {
  return ++threadCounter;
}

EXPORT int throwAndCatch(int x) {
  try {
    if (x > 0) throw std::runtime_error("positive");
  } catch (const std::exception&) {
    return x * 10;
  }
  return -1;
}

EXPORT int heapRoundTrip(int n) {
  char* volatile p = static_cast<char*>(std::malloc(static_cast<size_t>(n)));
  std::memset(p, 'a', static_cast<size_t>(n - 1));
  p[n - 1] = 0;
  p = static_cast<char*>(std::realloc(p, static_cast<size_t>(2 * n)));
  std::strcat(p, "b");
  const int length = static_cast<int>(std::strlen(p));
  std::free(p);
  return length;
}

EXPORT int useOrdinalImports(int x) {
  return triple(x) + quadruple(x);
}

EXPORT int callsUnimplemented() {
  char path[MAX_PATH];
  return static_cast<int>(GetTempPathA(sizeof(path), path));
}

EXPORT int readUnimplementedData() {
  return __badioinfo;
}

EXPORT int printToStderr(int v) {
  return std::fprintf(stderr, "%d %s %5.2f|", v, "abc", 3.14159);
}

// Width * 10000 + height * 100 + bits per pixel of one of the library's
// bitmaps, as a device-dependent bitmap or a DIB section; -1 when it does
// not load, -2 when asking or deleting fails.
EXPORT int bitmapShape(const char* name, int dibSection) {
  HBITMAP bitmap = dibSection
                       ? static_cast<HBITMAP>(LoadImageA(moduleHandle, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                       : LoadBitmapA(moduleHandle, name);
  if (!bitmap) return -1;
  BITMAP info{};
  const int got = GetObjectA(bitmap, sizeof(info), &info);
  const BOOL deleted = DeleteObject(bitmap);
  if (got != sizeof(info) || !deleted || DeleteObject(bitmap)) return -2;
  return info.bmWidth * 10000 + info.bmHeight * 100 + info.bmBitsPixel;
}

// One bit per answer of the window-class calls that came out as on a
// Windows machine without a display; 255 when all did.
EXPORT int windowClassRoundTrip() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = moduleHandle;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "GVGui";
  WNDCLASSA found{};
  int flags = 0;
  if (!GetClassInfoA(moduleHandle, "GVGui", &found)) flags |= 1;
  if (RegisterClassA(&wc)) flags |= 2;
  if (!RegisterClassA(&wc) && GetLastError() == ERROR_CLASS_ALREADY_EXISTS) flags |= 4;
  if (GetClassInfoA(moduleHandle, "gvgui", &found) && found.lpfnWndProc == wc.lpfnWndProc) flags |= 8;
  if (wc.hCursor) flags |= 16;
  if (!CreateWindowExA(0, "GVGui", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, moduleHandle, nullptr)) flags |= 32;
  if (UnregisterClassA("GVGui", moduleHandle)) flags |= 64;
  if (!UnregisterClassA("GVGui", moduleHandle) && GetLastError() == ERROR_CLASS_DOES_NOT_EXIST) flags |= 128;
  return flags;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  moduleHandle = instance;
  if (reason == DLL_PROCESS_ATTACH) OutputDebugStringA("attach");
  if (reason == DLL_PROCESS_DETACH) OutputDebugStringA("detach");
  return TRUE;
}
