// One open LV2 UI of a drum instrument: the instrument's own X11 editor
// inside the host's window (ui:parent), driven by the host's idle calls
// (ui:idleInterface), talking to the plug-in through its ports only.
//
// The editor needs its plug-in object as its model, so the UI keeps an
// instance of the VST 2.4 plug-in class of its library (whatever
// createEffectInstance makes) that never runs audio: it is the parameter
// store the editor reads and writes, and this class is its host.
//   - port_event (a control's value, float protocol): the model's
//     setParameter, which marks the editor's controls; the next idle draws
//     them. Nothing goes back to the host: it sent the value.
//   - a user's edit: the editor calls setParameterAutomated, the model asks
//     its host (this class) audioMasterAutomate, and the value goes to the
//     control's port through the host's write function, step by step as
//     the VST 2.4 host hears them. The filter choices are no automation in
//     VST 2.4 (their controls only set the parameter), but in LV2 the ports
//     are the state: after each idle, every parameter whose value is not
//     the one the host knows goes to its port too.
//   - idle: effEditIdle; non-zero once the editor's window is gone.
#pragma once

#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <vector>

#include "VstInterface.h"

class AudioEffect;

class Lv2EditorUi {
 public:
  // A UI descriptor with the plug-in it belongs to: instantiate takes the
  // plug-in URI from here through the descriptor the host hands back.
  struct Description {
    LV2UI_Descriptor descriptor;  // first: its address is the description's
    const char* pluginUri;
  };

  /// The description of UI `uri` for plug-in `pluginUri` (both must
  /// outlive it; string literals do).
  static Description describe(const char* uri, const char* pluginUri);

  /// Opens the editor in the host's window. Null when the host names
  /// another plug-in, offers no ui:parent or no ui:idleInterface, or the
  /// editor cannot open there (no display, no such window).
  static Lv2EditorUi* create(const Description& description, const char* pluginUri, LV2UI_Write_Function write,
                             LV2UI_Controller controller, const LV2_Feature* const* features);
  /// Closes the editor and destroys its window and model.
  ~Lv2EditorUi();
  Lv2EditorUi(const Lv2EditorUi&) = delete;
  Lv2EditorUi& operator=(const Lv2EditorUi&) = delete;

  /// A control port's value from the host (float protocol); anything else
  /// is ignored.
  void portEvent(uint32_t port, uint32_t bufferSize, uint32_t format, const void* buffer);
  /// Handles the window's pending events and draws what changed: 0 while
  /// the editor's window lives, 1 once it is gone (the host destroyed its
  /// parent).
  int idle();

  /// The editor's X11 window (the host's widget), 0 once gone.
  unsigned long window() const;
  int width() const { return editorWidth; }
  int height() const { return editorHeight; }

 private:
  Lv2EditorUi(AudioEffect* model, LV2UI_Write_Function write, LV2UI_Controller controller);

  /// The model's host callback: audioMasterAutomate becomes a port write.
  static VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt);
  void edited(VstInt32 index, float value);
  /// Writes every parameter the model holds at another value than the
  /// host knows.
  void writeUnreported();
  VstIntPtr dispatch(VstInt32 opcode, void* ptr = nullptr);

  AudioEffect* model;
  AEffect* effect;
  const LV2UI_Write_Function write;
  const LV2UI_Controller controller;
  bool editorOpen = false;
  // Set while a value from the host is being stored: the model tells no
  // one, and nothing may go back.
  bool takingHostValue = false;
  int editorWidth = 0;
  int editorHeight = 0;
  // The value of each parameter as the host knows it: the last one it sent
  // or was sent.
  std::vector<float> hostValues;
};
