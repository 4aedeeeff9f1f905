/* Test library for the PE loader and the seed of its fuzzer: as small as a
   DLL gets without a C runtime, yet with every directory the loader reads:
   exports by name and by ordinal only, imports from KERNEL32, base
   relocations, thread storage with a callback, and a bitmap resource. */
#include <windows.h>

static int counter = 40;
static int* volatile counterAddress = &counter; /* needs a base relocation */
static volatile LONG callbackRuns;

int tlsTemplate[2] __attribute__((section(".tls"))) = {7, 9};
ULONG _tls_index;

static void NTAPI onThreadEvent(PVOID module, DWORD reason, PVOID reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) ++callbackRuns;
}

PIMAGE_TLS_CALLBACK tlsCallbacks[] = {onThreadEvent, 0};
const IMAGE_TLS_DIRECTORY _tls_used = {(DWORD)tlsTemplate, (DWORD)(tlsTemplate + 2), (DWORD)&_tls_index,
                                       (DWORD)tlsCallbacks, 0, 0};

int seedAdd(int a, int b) { return a + b + *counterAddress; }
int seedCallbackRuns(void) { return callbackRuns; }
DWORD seedLastError(DWORD code) {
  SetLastError(code);
  return GetLastError();
}
int seedHidden(void) { return 99; }

BOOL WINAPI DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) counter += 2;
  return TRUE;
}
