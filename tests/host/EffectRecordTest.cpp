// The record the host sees, the six record entries, closing, and the editor
// opcodes with and without an editor.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ProbeEffect.h"

namespace {

// Both recorders are static and outlive each test, so every test starts by clearing the host's
// recorded calls and answer and the list of destructor names.
class EffectRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingHost::reset();
    Lifetimes::destroyed.clear();
  }
};

// Builds a BareEffect with 3 programs and 17 parameters, then checks every record field and the
// wrapper's own fields against the values the constructor must set.
TEST_F(EffectRecordTest, BaseConstructorFillsTheRecord) {
  // Construct over garbage so a field the constructor forgets shows.
  alignas(BareEffect) unsigned char storage[sizeof(BareEffect)];
  std::memset(storage, 0xA5, sizeof(storage));
  // Placement new puts the effect in the stack buffer, so the test ends with an explicit
  // destructor call rather than delete.
  auto* effect = new (storage) BareEffect(RecordingHost::callback, 3, 17);
  const AEffect& r = effect->record();

  // Each of the magic and uniqueID fields is checked both as a literal and as a four-character
  // code, so the two spellings must agree.
  EXPECT_EQ(r.magic, 0x56737450);
  EXPECT_EQ(r.magic, fourCharCode('V', 's', 't', 'P'));
  EXPECT_NE(r.dispatcher, nullptr);
  EXPECT_NE(r.process, nullptr);
  EXPECT_NE(r.setParameter, nullptr);
  EXPECT_NE(r.getParameter, nullptr);
  EXPECT_EQ(r.numPrograms, 3);
  EXPECT_EQ(r.numParams, 17);
  EXPECT_EQ(r.numInputs, 1);
  EXPECT_EQ(r.numOutputs, 2);
  EXPECT_EQ(r.flags, 0x10);
  EXPECT_EQ(r.resvd1, 0);
  EXPECT_EQ(r.resvd2, 0);
  EXPECT_EQ(r.initialDelay, 0);
  EXPECT_EQ(r.realQualities, 0);
  EXPECT_EQ(r.offQualities, 0);
  EXPECT_EQ(r.ioRatio, 1.0f);
  // The entries find the C++ object through this field, so it must point at the AudioEffect base
  // subobject and not merely at the start of the buffer.
  EXPECT_EQ(r.object, static_cast<AudioEffect*>(effect));
  EXPECT_EQ(r.user, nullptr);
  EXPECT_EQ(r.uniqueID, 0x4E6F4566);
  EXPECT_EQ(r.uniqueID, fourCharCode('N', 'o', 'E', 'f'));
  EXPECT_EQ(r.version, 1);
  EXPECT_NE(r.processReplacing, nullptr);
  EXPECT_NE(r.processDoubleReplacing, nullptr);
  // Against the 0xA5 fill, this proves that every byte of the reserved array was cleared.
  for (char c : r.future) EXPECT_EQ(c, 0);

  // The defaults of 44100 and 1024 are set without asking the host.
  EXPECT_EQ(effect->hostField(), RecordingHost::callback);
  EXPECT_EQ(effect->editorField(), nullptr);
  EXPECT_EQ(effect->sampleRateField(), 44100.0f);
  EXPECT_EQ(effect->blockSizeField(), 1024);
  EXPECT_EQ(effect->numProgramsField(), 3);
  EXPECT_EQ(effect->numParamsField(), 17);
  EXPECT_EQ(effect->curProgramField(), 0);
  // getAeffect and record must expose the same record, because the host only ever holds this
  // address.
  EXPECT_EQ(effect->getAeffect(), &r);
  // Constructing asks the host nothing.
  EXPECT_TRUE(RecordingHost::calls.empty());
  // The effect was not allocated with new, so only its destructor runs here and the buffer is not
  // freed.
  effect->~BareEffect();
}

// Calls all six record entries through the record pointer and expects each one to reach the
// matching ProbeEffect override, in call order and with its arguments.
TEST_F(EffectRecordTest, RecordEntriesReachTheObject) {
  ProbeEffect effect(RecordingHost::callback);
  AEffect* r = effect.getAeffect();
  float in0[4] = {}, out0[4] = {};
  float* inputs[] = {in0};
  float* outputs[] = {out0};
  double din[4] = {}, dout[4] = {};
  double* dinputs[] = {din};
  double* doutputs[] = {dout};

  // Each entry receives the record and not the effect, so it must find the object through the
  // record's object field before forwarding.
  r->setParameter(r, 3, 0.25f);
  EXPECT_EQ(r->getParameter(r, 2), 2.5f);
  r->processReplacing(r, inputs, outputs, 4);
  r->process(r, inputs, outputs, 3);
  r->processDoubleReplacing(r, dinputs, doutputs, 2);
  // The dispatcher entry forwards the opcode to the object's dispatcher, and the test expects the
  // probe's answer of 1234.
  EXPECT_EQ(r->dispatcher(r, effGetVendorVersion, 0, 0, nullptr, 0.0f), 1234);

  ASSERT_EQ(effect.calls.size(), 6u);
  EXPECT_EQ(effect.calls[0].name, "setParameter");
  EXPECT_EQ(effect.calls[0].ints, std::vector<VstIntPtr>{3});
  EXPECT_EQ(effect.calls[0].real, 0.25f);
  EXPECT_EQ(effect.calls[1].name, "getParameter");
  EXPECT_EQ(effect.calls[2].name, "processReplacing");
  EXPECT_EQ(effect.calls[2].ints, std::vector<VstIntPtr>{4});
  // The channel pointer arrays themselves are forwarded, so the probe sees the same addresses that
  // the caller passed.
  EXPECT_EQ(effect.calls[2].ptrs, (std::vector<const void*>{inputs, outputs}));
  EXPECT_EQ(effect.calls[3].name, "process");
  EXPECT_EQ(effect.calls[3].ints, std::vector<VstIntPtr>{3});
  EXPECT_EQ(effect.calls[4].name, "processDoubleReplacing");
  EXPECT_EQ(effect.calls[4].ptrs, (std::vector<const void*>{dinputs, doutputs}));
  EXPECT_EQ(effect.calls[5].name, "getVendorVersion");
}

// Prefilled distinct values reveal any write by the default process entries, and the null inputs
// show that the defaults do not dereference the inputs.
TEST_F(EffectRecordTest, DefaultProcessEntriesLeaveTheBuffersAlone) {
  BareEffect effect(RecordingHost::callback);
  AEffect* r = effect.getAeffect();
  float out0[3] = {1.0f, 2.0f, 3.0f}, out1[3] = {4.0f, 5.0f, 6.0f};
  float* outputs[] = {out0, out1};
  double dout0[2] = {7.0, 8.0}, dout1[2] = {9.0, 10.0};
  double* doutputs[] = {dout0, dout1};
  r->process(r, nullptr, outputs, 3);
  r->processDoubleReplacing(r, nullptr, doutputs, 2);
  EXPECT_EQ(out0[2], 3.0f);
  EXPECT_EQ(out1[0], 4.0f);
  EXPECT_EQ(dout0[1], 8.0);
  EXPECT_EQ(dout1[0], 9.0);
}

// effClose answers 1 and deletes the effect itself, so the heap effect is never deleted here; its
// destructor runs before the attached editor is destroyed.
TEST_F(EffectRecordTest, CloseAnswersOneAndDeletesTheEffectThenItsEditor) {
  auto* effect = new ProbeEffect(RecordingHost::callback);
  effect->attachEditor(new ProbeEditor(effect));
  AEffect* r = effect->getAeffect();
  EXPECT_EQ(r->dispatcher(r, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(Lifetimes::destroyed, (std::vector<std::string>{"effect", "editor"}));
}

// A local subclass records close() and its own destructor, to show that effClose calls close
// before deleting.
TEST_F(EffectRecordTest, CloseCallsTheCloseOperationBeforeDeleting) {
  struct ClosingEffect : BareEffect {
    using BareEffect::BareEffect;
    ~ClosingEffect() override { Lifetimes::destroyed.push_back("effect"); }
    void close() override { Lifetimes::destroyed.push_back("close"); }
  };
  auto* effect = new ClosingEffect(RecordingHost::callback);
  AEffect* r = effect->getAeffect();
  EXPECT_EQ(r->dispatcher(r, effClose, 0, 0, nullptr, 0.0f), 1);
  EXPECT_EQ(Lifetimes::destroyed, (std::vector<std::string>{"close", "effect"}));
}

// Only effClose frees the object; effOpen answers 0 and effGetProgram returns the probe's 13, with
// no destructor run, so the test deletes the effect itself.
TEST_F(EffectRecordTest, OtherOpcodesThroughTheEntryKeepTheObject) {
  auto* effect = new ProbeEffect(RecordingHost::callback);
  AEffect* r = effect->getAeffect();
  EXPECT_EQ(r->dispatcher(r, effOpen, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(r->dispatcher(r, effGetProgram, 0, 0, nullptr, 0.0f), 13);
  EXPECT_TRUE(Lifetimes::destroyed.empty());
  delete effect;
}

// Editor opcodes against the base editor, which keeps every default.
TEST_F(EffectRecordTest, BaseEditorAnswersZeroButOpens) {
  // The base editor is attached without any overrides, so every answer below is a default.
  BareEffect effect(RecordingHost::callback);
  auto* editor = new AEffEditor(&effect);
  effect.attachEditor(editor);
  EXPECT_EQ(editor->getEffect(), &effect);
  EXPECT_FALSE(editor->isOpen());

  int parent = 0;
  // Opening answers 0 but still marks the editor open, and effEditClose later clears that mark.
  EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 0);
  EXPECT_TRUE(editor->isOpen());
  // The sentinel pointer detects the write: the default getRect stores nullptr through the pointer
  // to the rect pointer.
  ERect sentinel{};
  ERect* rect = &sentinel;
  EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 0);
  EXPECT_EQ(rect, nullptr);
  EXPECT_EQ(effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatcher(effEditKeyDown, 65, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatcher(effEditKeyUp, 65, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatcher(effSetEditKnobMode, 0, 2, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f), 0);
  EXPECT_FALSE(editor->isOpen());
  EXPECT_FALSE(editor->onWheel(1.0f));
  // None of the editor opcodes calls the host.
  EXPECT_TRUE(RecordingHost::calls.empty());
}

// ProbeEditor answers 1 for open, getRect and setKnobMode, and 0 for idle and close, and it logs
// each call in order.
TEST_F(EffectRecordTest, EditorOpcodesReachTheEditor) {
  BareEffect effect(RecordingHost::callback);
  auto* editor = new ProbeEditor(&effect);
  effect.attachEditor(editor);
  int parent = 0;
  ERect* rect = nullptr;
  EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, &parent, 0.0f), 1);
  EXPECT_EQ(editor->lastParent, &parent);
  // ptr carries the address of the caller's rect pointer, and the editor writes the address of its
  // own rect into it.
  EXPECT_EQ(effect.dispatcher(effEditGetRect, 0, 0, &rect, 0.0f), 1);
  EXPECT_EQ(rect, &editor->rect);
  EXPECT_EQ(effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(effect.dispatcher(effSetEditKnobMode, 0, 2, nullptr, 0.0f), 1);
  EXPECT_EQ(editor->lastKnobMode, 2);
  EXPECT_EQ(effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f), 0);
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"open", "getRect", "idle", "setKnobMode", "close"}));
}

// With no editor attached, each editor opcode must return 0 and must not write through ptr or call
// the host.
TEST_F(EffectRecordTest, EditorOpcodesWithoutAnEditorAnswerZeroAndTouchNothing) {
  BareEffect effect(RecordingHost::callback);
  // A nonzero sentinel lets the later checks of top and right prove that nothing overwrote the
  // rect.
  ERect sentinel{1, 2, 3, 4};
  ERect* rect = &sentinel;
  int parent = 0;
  struct Case {
    VstInt32 opcode;
    VstInt32 index;
    VstIntPtr value;
    void* ptr;
  };
  // The cases use nonzero index, value and opt arguments, so the no-editor path is exercised with
  // real-looking inputs.
  const Case cases[] = {{effEditGetRect, 0, 0, &rect},        {effEditOpen, 0, 0, &parent},
                        {effEditClose, 0, 0, nullptr},        {effEditIdle, 0, 0, nullptr},
                        {effEditKeyDown, 65, 0x1FF, nullptr}, {effEditKeyUp, 65, 0x1FF, nullptr},
                        {effSetEditKnobMode, 0, 2, nullptr}};
  for (const Case& c : cases) {
    // Failures are labelled with the numeric opcode because the checks run inside a loop.
    SCOPED_TRACE("opcode " + std::to_string(c.opcode));
    EXPECT_EQ(effect.dispatcher(c.opcode, c.index, c.value, c.ptr, 3.7f), 0);
  }
  EXPECT_EQ(rect, &sentinel);
  EXPECT_EQ(sentinel.top, 1);
  EXPECT_EQ(sentinel.right, 4);
  EXPECT_EQ(parent, 0);
  EXPECT_TRUE(RecordingHost::calls.empty());
}

}  // namespace
