// Runs a plug-in through a host's whole life (load, start, parameters,
// chunk, notes, blocks, stop, close, unload) so that valgrind can watch it
// for leaks and invalid accesses. Usage: leakcheck PLUGIN...
#include <cstdio>
#include <vector>

#include "PluginHost.h"

namespace {

bool exercise(const char* path) {
  PluginHost host;
  if (host.load(path) != LoadStatus::loaded) {
    std::fprintf(stderr, "leakcheck: %s\n", host.error().c_str());
    return false;
  }
  constexpr int kBlock = 256;
  host.start(44100.0f, kBlock);
  const AEffect& effect = *host.effect();
  for (int index = 0; index < effect.numParams; ++index) {
    host.setParameter(index, host.getParameter(index));
    host.parameterName(index);
    host.parameterDisplay(index);
  }
  host.setProgramName("Leak check");
  host.programName();
  if (effect.flags & effFlagsProgramChunks) host.setChunk(host.getChunk(false), false);

  std::vector<float> left(kBlock), right(kBlock);
  for (int block = 0; block < 40; ++block) {
    if (block % 4 == 0) {
      host.sendMidi({{block % kBlock, 0x99, 36, 100}, {17, 0x99, 38, 90}, {100, 0x99, 42, 127}, {200, 0x89, 36, 0}});
    }
    host.renderStereo(left.data(), right.data(), kBlock);
  }
  host.mainsChanged(false);
  if (host.close() != 1) {
    std::fprintf(stderr, "leakcheck: %s: effClose did not answer 1\n", path);
    return false;
  }
  host.unload();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  bool ok = argc > 1;
  for (int i = 1; i < argc; ++i) ok = exercise(argv[i]) && ok;
  return ok ? 0 : 1;
}
