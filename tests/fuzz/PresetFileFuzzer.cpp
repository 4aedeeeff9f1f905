// The preset and bank file reader (.fxp, .fxb) with any bytes as a file. A
// read either fails with a message naming a byte inside the file, or gives
// fields that hold together: writing them out and reading that back gives
// the same file again, and no size or count passes the reader's bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FxFile.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

void checkFailure(const std::string& error, size_t size) {
  if (error.rfind("byte ", 0) != 0) fail("a failure without its byte offset");
  const unsigned long long offset = std::strtoull(error.c_str() + 5, nullptr, 10);
  if (offset > size) fail("a failure at an offset past the file");
}

void checkFields(const FxFile& file, size_t size) {
  if (file.programs.size() > static_cast<size_t>(FxFile::kMostEntries)) fail("more programs than the bound");
  size_t held = file.chunk.size();
  for (const FxFile::Program& program : file.programs) {
    if (program.name.size() >= FxFile::kNameBytes) fail("a program name as long as its field");
    if (!program.opaque && program.values.size() != static_cast<size_t>(program.paramCount))
      fail("a parameter count that disagrees with the values read");
    held += program.chunk.size() + 4 * program.values.size();
  }
  if (held > size) fail("more data than the file holds");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  FxFile file;
  std::string error;
  if (!file.parse(bytes, error)) {
    checkFailure(error, size);
    return 0;
  }
  checkFields(file, size);

  const std::vector<uint8_t> written = file.bytes();
  FxFile again;
  std::string againError;
  if (!again.parse(written, againError)) fail("what the reader took, written out, does not read back");
  if (again.bytes() != written) fail("reading back what was written gives another file");
  return 0;
}
