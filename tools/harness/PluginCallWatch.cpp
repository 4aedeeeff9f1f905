/*
 * Records each call into the plug-in in whichever watch is installed for this process: its kind,
 * opcode, index, value and a bounded copy of its text, plus counts of calls started and still
 * running. describe turns such a record back into the phrase that messages use. A Scope looks up
 * the installed watch once when it is built and pairs begin with end on that same watch. begin
 * writes the record fields before it raises the counters with release order, so a reader that
 * acquires a new count also sees that call's fields.
 */
#include "PluginCallWatch.h"

#include "OpcodeNames.h"

namespace {

// Null until install is called, so marking a call then costs a single atomic load.
std::atomic<PluginCallWatch*> installedWatch{nullptr};

// These opcodes carry a parameter number in index, so describe appends it to the opcode name.
bool namesParameter(VstInt32 opcode) {
  switch (opcode) {
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
    case effCanBeAutomated:
    case effString2Parameter:
    case effGetParameterProperties:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The watch is fetched once and kept, so the destructor ends the call in the same watch even if
// install changes the installed one meanwhile.
PluginCallWatch::Scope::Scope(Call call, VstInt32 opcode, VstInt32 index, VstIntPtr value, const char* text)
    : watch(installedWatch.load(std::memory_order_acquire)) {
  if (watch) watch->begin(call, opcode, index, value, text);
}

PluginCallWatch::Scope::~Scope() {
  if (watch) watch->end();
}

void PluginCallWatch::install(PluginCallWatch* watch) {
  installedWatch.store(watch, std::memory_order_release);
}

void PluginCallWatch::begin(Call kind, VstInt32 opcodeNumber, VstInt32 indexNumber, VstIntPtr valueNumber,
                            const char* name) {
  call = kind;
  opcode = opcodeNumber;
  index = indexNumber;
  value = valueNumber;
  size_t length = 0;
  if (name) {
    // At most sizeof(text) - 1 = 47 characters are copied and the copy is always terminated, so a
    // longer name or effCanDo text is cut short, not overrun.
    while (length + 1 < sizeof(text) && name[length]) {
      text[length] = name[length];
      ++length;
    }
  }
  text[length] = 0;
  // The counters rise only after every field is written; a reader that sees the new count through
  // an acquire load also sees this call's fields.
  running.fetch_add(1, std::memory_order_release);
  started.fetch_add(1, std::memory_order_release);
}

void PluginCallWatch::end() {
  // Only the running count drops; the fields keep the finished call, so lastCall can still name it
  // after it has returned.
  running.fetch_sub(1, std::memory_order_release);
}

std::string PluginCallWatch::lastCall() const {
  // The text may come from another process's writes: read it only up to
  // the end of its field.
  std::string name;
  for (size_t i = 0; i < sizeof(text) && text[i]; ++i) name += text[i];
  return describe(call, opcode, index, static_cast<VstIntPtr>(value), name);
}

std::string PluginCallWatch::describe(Call call, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                      const std::string& text) {
  switch (call) {
    case Call::none:
      return {};
    case Call::entryPoint:
      // An entry point is named by the symbol text it was given, when there is one.
      return text.empty() ? "the entry point" : text;
    case Call::setParameter:
      return "setParameter for parameter " + std::to_string(index);
    case Call::getParameter:
      return "getParameter for parameter " + std::to_string(index);
    case Call::processReplacing:
      return "processReplacing";
    case Call::dispatcher:
      break;
  }
  // Only dispatcher calls reach this point: effGetParamName with index 3 gets " for parameter 3",
  // and effSetProgram with value 5 gets " to program 5".
  std::string described = opcodeName(opcode);
  if (namesParameter(opcode)) described += " for parameter " + std::to_string(index);
  if (opcode == effGetProgramNameIndexed) described += " for program " + std::to_string(index);
  if (opcode == effSetProgram) described += " to program " + std::to_string(value);
  if (opcode == effCanDo) described += " \"" + text + "\"";
  return described;
}
