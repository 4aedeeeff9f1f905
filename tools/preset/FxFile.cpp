/*
 * Reads and writes VST preset and bank files as big-endian 32-bit fields. FieldReader checks one
 * record at a time against a byte range and reports the first problem into the caller's error
 * string as "byte N: ...". parse runs it over the whole file and, for an FxBk bank, over each
 * embedded program record in turn, stepping by each record's declared end. bytes() appends every
 * field, writes zero into each byteSize and patches it with closeSize once that record's contents
 * are complete.
 */
#include "FxFile.h"

#include <cstdio>
#include <cstring>

namespace {

// The first character lands in the top byte, so a constant compares equal to bigEndianAt of the
// same four bytes in a file; text[4] is the terminator and is ignored.
constexpr uint32_t fourCc(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

constexpr uint32_t kChunkMagic = fourCc("CcnK");
constexpr uint32_t kPresetMagic = fourCc("FxCk");
constexpr uint32_t kPresetChunkMagic = fourCc("FPCh");
constexpr uint32_t kBankMagic = fourCc("FxBk");
constexpr uint32_t kBankChunkMagic = fourCc("FBCh");
// Bytes of the header that follow byteSize and count towards it.
constexpr size_t kSizedFrom = 8;

// No bounds check: callers first make sure four bytes exist at at (header requires 12, then the
// full header size, before any field is read).
uint32_t bigEndianAt(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) << 24 | static_cast<uint32_t>(bytes[at + 1]) << 16 |
         static_cast<uint32_t>(bytes[at + 2]) << 8 | static_cast<uint32_t>(bytes[at + 3]);
}

// Reinterprets the bits as signed, so a field of FF FF FF FF reads as -1 and fails the "count < 0"
// checks.
int32_t intAt(const std::vector<uint8_t>& bytes, size_t at) {
  return static_cast<int32_t>(bigEndianAt(bytes, at));
}

// The file stores each float's 32 bits big-endian; memcpy moves those bits into the float
// unchanged.
float floatAt(const std::vector<uint8_t>& bytes, size_t at) {
  const uint32_t bits = bigEndianAt(bytes, at);
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

// Appends most significant byte first: 0x12345678 becomes 12 34 56 78.
void putInt(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

void putFloat(std::vector<uint8_t>& bytes, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  putInt(bytes, bits);
}

// Overwrites the 32-bit field at `at` with the number of bytes after it.
void closeSize(std::vector<uint8_t>& bytes, size_t at) {
  // Must run after the record's last byte is appended and only when the record ends at the
  // vector's end. A preset of 56 header bytes plus two floats is 64 bytes; with at = 4 the size is
  // 64 - 4 - 4 = 56.
  const auto size = static_cast<uint32_t>(bytes.size() - at - 4);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
}

// The four bytes as text in quotes, non-printable ones as '.'.
std::string fourChars(uint32_t code) {
  std::string text(1, '\'');
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto c = static_cast<char>((code >> shift) & 0xFF);
    // char may be signed, so bytes of 0x80 and above compare below 0x20 and also print as '.'.
    text += c >= 0x20 && c < 0x7F ? c : '.';
  }
  return text + '\'';
}

std::string hexId(int32_t id) {
  char text[16];
  // The unsigned cast prints negative IDs as eight hex digits (-1 gives 0xFFFFFFFF); "0x", eight
  // digits and the terminator fit in 16.
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(id));
  return text;
}

std::string byteText(size_t at) {
  return "byte " + std::to_string(at) + ": ";
}

// "1 byte", but "0 bytes" and "2 bytes".
std::string plural(long long count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Reads one part of a file: the whole file or one program of a bank.
class FieldReader {
 public:
  // Holds references only: bytes and error must outlive the reader. fail returns false so each
  // check can end with return fail(...).
  FieldReader(const std::vector<uint8_t>& bytes, std::string& error) : bytes(bytes), error(error) {}

  bool fail(size_t at, const std::string& why) {
    error = byteText(at) + why;
    return false;
  }

  // The record at `start` up to `end`: its magic, byteSize and kind. `what`
  // names it in messages ("the file", "program 3"). With `exact`, the
  // record must end at `end`; otherwise *recordEnd receives where it ends.
  bool header(size_t start, size_t end, const std::string& what, bool exact, uint32_t& kindMagic, size_t& recordEnd) {
    const size_t available = end - start;
    // Twelve bytes cover magic, byteSize and kind, which are needed before the header size can be
    // chosen; the message quotes the smaller, preset header size.
    if (available < 12) {
      return fail(end, what + " ends inside its header (" + plural(static_cast<long long>(available), "byte") +
                           " of at least " + std::to_string(FxFile::kPresetHeaderBytes) + ")");
    }
    const uint32_t magic = bigEndianAt(bytes, start);
    if (magic != kChunkMagic) {
      return fail(start, what + " is no VST preset or bank: it starts with " + fourChars(magic) + ", not 'CcnK'");
    }
    kindMagic = bigEndianAt(bytes, start + 8);
    const bool bank = kindMagic == kBankMagic || kindMagic == kBankChunkMagic;
    if (kindMagic != kPresetMagic && kindMagic != kPresetChunkMagic && !bank) {
      return fail(start + 8, fourChars(kindMagic) + " is no kind of preset or bank (FxCk, FPCh, FxBk or FBCh)");
    }
    const size_t headerBytes = bank ? FxFile::kBankHeaderBytes : FxFile::kPresetHeaderBytes;
    if (available < headerBytes) {
      return fail(end, what + " ends inside its " + (bank ? "bank" : "preset") + " header (" +
                           plural(static_cast<long long>(available), "byte") + " of " + std::to_string(headerBytes) +
                           ")");
    }
    // Signed, so a byteSize with its top bit set becomes negative and fails the lower bound. held
    // counts bytes after magic and byteSize. For a 64-byte preset range held is 56: declaring 60
    // is cut short, and with exact, declaring 52 leaves 4 bytes too many.
    const int64_t declared = intAt(bytes, start + 4);
    const auto held = static_cast<int64_t>(available - kSizedFrom);
    if (declared < static_cast<int64_t>(headerBytes - kSizedFrom) || declared > held || (exact && declared < held)) {
      std::string why = "the header says " + plural(declared, "byte") + " follow, ";
      if (declared < static_cast<int64_t>(headerBytes - kSizedFrom)) {
        why += "fewer than its own " + std::to_string(headerBytes - kSizedFrom);
      } else if (declared > held) {
        why += what + " holds " + std::to_string(held) + " (cut short)";
      } else {
        why += what + " holds " + std::to_string(held) + " (" + plural(held - declared, "byte") + " too many)";
      }
      return fail(start + 4, why);
    }
    // Within a bank this is where the next program record starts.
    recordEnd = start + kSizedFrom + static_cast<size_t>(declared);
    return true;
  }

  // A preset record (whole file or a bank's program) from start to end.
  bool preset(size_t start, size_t end, uint32_t kindMagic, const std::string& what, FxFile::Program& program,
              int32_t& version) {
    // Relies on header() having checked that the full 56-byte preset header lies in range.
    version = intAt(bytes, start + 12);
    if (version != 1) {
      return fail(start + 12, "format version " + std::to_string(version) + " is not known (a preset is version 1)");
    }
    program.fxID = intAt(bytes, start + 16);
    program.fxVersion = intAt(bytes, start + 20);
    const int32_t count = intAt(bytes, start + 24);
    program.paramCount = count;
    // The count is checked before it sizes anything or is compared with the body length.
    if (count < 0 || count > FxFile::kMostEntries) {
      return fail(start + 24,
                  std::to_string(count) + " parameters: a preset holds 0 to " + std::to_string(FxFile::kMostEntries));
    }
    program.name.clear();
    // The field holds 27 characters and their terminator, even when a writer
    // left the terminator out.
    for (size_t i = 0; i + 1 < FxFile::kNameBytes && bytes[start + 28 + i] != 0; ++i) {
      program.name += static_cast<char>(bytes[start + 28 + i]);
    }
    const size_t body = start + FxFile::kPresetHeaderBytes;
    if (kindMagic == kPresetMagic) {
      program.opaque = false;
      const size_t held = (end - body) / 4;
      // The body must hold exactly count floats: count 3 needs 12 bytes, and 13 bytes gives held 3
      // but a remainder of 1, so both tests are needed.
      if (held != static_cast<size_t>(count) || (end - body) % 4 != 0) {
        return fail(start + 24, what + " declares " + plural(count, "parameter value") + " but holds " +
                                    std::to_string(end - body) + " bytes of values (" +
                                    std::to_string(4 * static_cast<size_t>(count)) + " expected)");
      }
      program.values.resize(held);
      for (size_t i = 0; i < held; ++i) program.values[i] = floatAt(bytes, body + 4 * i);
      return true;
    }
    program.opaque = true;
    return opaqueChunk(body, end, what, program.chunk);
  }

  // chunkSize at `at`, then the chunk up to end.
  bool opaqueChunk(size_t at, size_t end, const std::string& what, std::vector<uint8_t>& chunk) {
    if (end - at < 4) return fail(end, what + " ends before its chunk size");
    // The chunk must run exactly to end; a record may not carry bytes after its chunk.
    const int64_t size = intAt(bytes, at);
    const auto held = static_cast<int64_t>(end - at - 4);
    if (size != held) {
      return fail(at, "the chunk size says " + plural(size, "byte") + ", " + what + " holds " + std::to_string(held) +
                          (size > held ? " (cut short)" : ""));
    }
    chunk.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    return true;
  }

 private:
  const std::vector<uint8_t>& bytes;
  std::string& error;
};

}  // namespace

// Only the magic is checked; parse does the rest.
bool FxFile::looksLikeOne(const std::vector<uint8_t>& bytes) {
  return bytes.size() >= 4 && bigEndianAt(bytes, 0) == kChunkMagic;
}

const char* FxFile::magicOf(Kind kind) {
  switch (kind) {
    case Kind::preset:
      return "FxCk";
    case Kind::presetChunk:
      return "FPCh";
    case Kind::bank:
      return "FxBk";
    default:
      return "FBCh";
  }
}

std::string FxFile::describe(Kind kind) {
  switch (kind) {
    case Kind::preset:
      return "preset, parameter list (FxCk)";
    case Kind::presetChunk:
      return "preset, plug-in chunk (FPCh)";
    case Kind::bank:
      return "bank of parameter-list presets (FxBk)";
    default:
      return "bank, plug-in chunk (FBCh)";
  }
}

bool FxFile::parse(const std::vector<uint8_t>& bytes, std::string& error) {
  // Resets what only some paths set, so a reused object keeps no old programs, chunk or current
  // program; after a failure the fields may be partly filled.
  programs.clear();
  chunk.clear();
  currentProgram = -1;
  bankPrograms = 0;
  FieldReader reader(bytes, error);
  uint32_t magic = 0;
  size_t end = 0;
  // exact is true: the file must end precisely where its byteSize says.
  if (!reader.header(0, bytes.size(), "the file", true, magic, end)) return false;
  // fxID and fxVersion sit at 16 and 20 in both header forms, and header() has ensured at least 56
  // bytes.
  fxID = intAt(bytes, 16);
  fxVersion = intAt(bytes, 20);

  if (magic == kPresetMagic || magic == kPresetChunkMagic) {
    kind = magic == kPresetMagic ? Kind::preset : Kind::presetChunk;
    Program program;
    // preset() also reads and checks the version here.
    if (!reader.preset(0, end, magic, "the preset", program, version)) return false;
    programs.push_back(std::move(program));
    return true;
  }

  kind = magic == kBankMagic ? Kind::bank : Kind::bankChunk;
  // Bank versions are checked here; preset() checks only version 1 of preset records.
  version = intAt(bytes, 12);
  if (version != 1 && version != 2) {
    return reader.fail(12, "format version " + std::to_string(version) + " is not known (a bank is version 1 or 2)");
  }
  const int32_t count = intAt(bytes, 24);
  if (count < 0 || count > kMostEntries) {
    return reader.fail(24, std::to_string(count) + " programs: a bank holds 0 to " + std::to_string(kMostEntries));
  }
  bankPrograms = count;
  // A version 1 bank leaves currentProgram at -1.
  if (version == 2) currentProgram = intAt(bytes, 28);
  // The chunk size sits at 156 and the chunk runs to the file's declared end; programs stays empty
  // and bankPrograms keeps the header's count.
  if (kind == Kind::bankChunk) return reader.opaqueChunk(kBankHeaderBytes, end, "the bank", chunk);

  size_t at = kBankHeaderBytes;
  for (int32_t i = 0; i < count; ++i) {
    const std::string what = "program " + std::to_string(i);
    uint32_t recordMagic = 0;
    size_t recordEnd = 0;
    // exact is false because later programs follow; FxCk and FPCh records may be mixed within one
    // bank.
    if (!reader.header(at, end, what, false, recordMagic, recordEnd)) return false;
    // header() accepts bank kinds too, so a nested bank is refused here.
    if (recordMagic != kPresetMagic && recordMagic != kPresetChunkMagic) {
      return reader.fail(at + 8, what + " is a bank (" + fourChars(recordMagic) + "), not a preset");
    }
    Program program;
    int32_t recordVersion = 0;
    if (!reader.preset(at, recordEnd, recordMagic, what, program, recordVersion)) return false;
    if (program.fxID != fxID) {
      return reader.fail(at + 16,
                         what + " is for the plug-in with ID " + hexId(program.fxID) + ", the bank for " + hexId(fxID));
    }
    programs.push_back(std::move(program));
    at = recordEnd;
  }
  // Bytes beyond the file's byteSize were already refused by the exact header check; this catches
  // bytes inside it after the last program.
  if (at != end) {
    return reader.fail(at, plural(static_cast<long long>(end - at), "byte") + " after the bank's last program");
  }
  return true;
}

std::vector<uint8_t> FxFile::bytes() const {
  std::vector<uint8_t> out;
  const auto putName = [&](const std::string& name) {
    for (size_t i = 0; i < kNameBytes; ++i) {
      // Always 28 bytes with a zero last byte: longer names are cut to 27 characters, shorter ones
      // zero-padded.
      out.push_back(i + 1 < kNameBytes && i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    }
  };
  const auto putPreset = [&](const Program& program, uint32_t id, uint32_t idVersion) {
    const size_t start = out.size();
    putInt(out, kChunkMagic);
    // Placeholder for byteSize, patched by closeSize below.
    putInt(out, 0);
    putInt(out, program.opaque ? kPresetChunkMagic : kPresetMagic);
    putInt(out, 1);
    putInt(out, id);
    putInt(out, idVersion);
    // FxCk writes values.size() rather than paramCount, so the count always matches the floats
    // written and parse accepts the record.
    putInt(out,
           static_cast<uint32_t>(program.opaque ? program.paramCount : static_cast<int32_t>(program.values.size())));
    putName(program.name);
    if (program.opaque) {
      putInt(out, static_cast<uint32_t>(program.chunk.size()));
      out.insert(out.end(), program.chunk.begin(), program.chunk.end());
    } else {
      for (float value : program.values) putFloat(out, value);
    }
    closeSize(out, start + 4);
  };

  if (!isBank()) {
    // A preset with no programs is written as an empty program; the record form follows kind, not
    // the program's opaque flag.
    Program program = programs.empty() ? Program{} : programs.front();
    program.opaque = kind == Kind::presetChunk;
    putPreset(program, static_cast<uint32_t>(fxID), static_cast<uint32_t>(fxVersion));
    return out;
  }
  putInt(out, kChunkMagic);
  putInt(out, 0);
  putInt(out, kind == Kind::bank ? kBankMagic : kBankChunkMagic);
  putInt(out, static_cast<uint32_t>(version));
  putInt(out, static_cast<uint32_t>(fxID));
  putInt(out, static_cast<uint32_t>(fxVersion));
  putInt(out, static_cast<uint32_t>(kind == Kind::bank ? static_cast<int32_t>(programs.size()) : bankPrograms));
  // 28 + 128 reaches the 156-byte bank header; version 2 spends 4 of those bytes on
  // currentProgram.
  size_t reserved = 128;
  if (version == 2) {
    // A missing selection (-1) is written as program 0.
    putInt(out, static_cast<uint32_t>(currentProgram < 0 ? 0 : currentProgram));
    reserved -= 4;
  }
  out.insert(out.end(), reserved, 0);
  if (kind == Kind::bankChunk) {
    putInt(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
  } else {
    // Each program is written with the bank's fxID and fxVersion, not its own.
    for (const Program& program : programs)
      putPreset(program, static_cast<uint32_t>(fxID), static_cast<uint32_t>(fxVersion));
  }
  // Closed last, after every program's size is patched, so it covers the whole file.
  closeSize(out, 4);
  return out;
}
