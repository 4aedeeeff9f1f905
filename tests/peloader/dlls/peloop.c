/* Test library for the PE loader: code that never returns, where the build
   puts it: in a TLS callback (LOOP_IN_TLS_CALLBACK), in DllMain
   (LOOP_IN_DLLMAIN), in the entry point (LOOP_IN_ENTRY); otherwise the
   entry point hands out an effect whose dispatcher never returns from
   effGetParamName and whose processReplacing never returns. */
#include <stdint.h>
#include <windows.h>

/* Register arithmetic only, eight steps a round: the emulator runs this
   fastest, so the budget runs out soonest. */
static void forever(void) {
  for (;;) {
    __asm__ volatile(
        "addl $1, %%eax\n\taddl $1, %%ecx\n\taddl $1, %%edx\n\taddl $1, %%eax\n\t"
        "addl $1, %%ecx\n\taddl $1, %%edx\n\taddl $1, %%eax\n\taddl $1, %%ecx" ::
            : "eax", "ecx", "edx");
  }
}

/* The effect record in its 32-bit layout. */
typedef struct Effect Effect;
struct Effect {
  int32_t magic;
  intptr_t (*dispatcher)(Effect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  void* process;
  void (*setParameter)(Effect* e, int32_t index, float value);
  float (*getParameter)(Effect* e, int32_t index);
  int32_t numPrograms, numParams, numInputs, numOutputs, flags;
  intptr_t resvd1, resvd2;
  int32_t initialDelay, realQualities, offQualities;
  float ioRatio;
  void* object;
  void* user;
  int32_t uniqueID, version;
  void (*processReplacing)(Effect* e, float** inputs, float** outputs, int32_t frames);
  void* processDoubleReplacing;
  char future[56];
};

enum { kGetParamName = 8, kGetEffectName = 45, kMagic = 0x56737450 /* 'VstP' */ };

static void copyText(void* to, const char* text) {
  char* out = (char*)to;
  while ((*out++ = *text++) != 0) {
  }
}

static intptr_t dispatch(Effect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  (void)e;
  (void)index;
  (void)value;
  (void)opt;
  if (opcode == kGetParamName) forever();
  if (opcode == kGetEffectName && ptr) {
    copyText(ptr, "Looper");
    return 1;
  }
  return 0;
}

static void setParameter(Effect* e, int32_t index, float value) {
  (void)e;
  (void)index;
  (void)value;
}

static float getParameter(Effect* e, int32_t index) {
  (void)e;
  (void)index;
  return 0.5f;
}

static void processReplacing(Effect* e, float** inputs, float** outputs, int32_t frames) {
  (void)e;
  (void)inputs;
  (void)outputs;
  (void)frames;
  forever();
}

static Effect effect = {.magic = kMagic,
                        .dispatcher = dispatch,
                        .setParameter = setParameter,
                        .getParameter = getParameter,
                        .numPrograms = 1,
                        .numParams = 1,
                        .numOutputs = 2,
                        .flags = 0x110, /* replacing, synth */
                        .uniqueID = 0x4c6f6f70, /* 'Loop' */
                        .processReplacing = processReplacing};

__declspec(dllexport) Effect* VSTPluginMain(void* host) {
  (void)host;
#ifdef LOOP_IN_ENTRY
  forever();
#endif
  return &effect;
}

#ifdef LOOP_IN_TLS_CALLBACK
static void NTAPI onThreadEvent(PVOID module, DWORD reason, PVOID reserved) {
  (void)module;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) forever();
}
__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK loopingCallback = onThreadEvent;
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
#ifdef LOOP_IN_DLLMAIN
  if (reason == DLL_PROCESS_ATTACH) forever();
#else
  (void)reason;
#endif
  return TRUE;
}
