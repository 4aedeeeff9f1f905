/*
 * Stands in for the parts of msvcrt.dll the plug-ins import, by registering cdecl stubs, data
 * exports and small blocks of emulated code with the ApiTable. The constructor fills the table
 * through five install passes, and each stub works directly on emulated memory through the
 * X86Machine. The stubs share an emulated errno word, which allocate and many of the stubs write.
 * Output to stdout and stderr goes through writeStream into the console buffer. stop turns fatal
 * runtime calls into a machine failure that carries the tail of that buffer. The stream stubs
 * depend on iob, which installStdio sets, and the errno writes depend on errnoAddress, which
 * installRuntime sets; both exist before any stub can run.
 */
#include "MsvcrtApi.h"

#include <strings.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "ImportCall.h"
#include "PeError.h"
#include "PrintfFormatter.h"

namespace {

// The module name that every stub, data export and double-returning function in this file is
// registered under.
constexpr const char* kDll = "msvcrt.dll";
constexpr uint32_t kFileSize = 32;  // msvcrt's FILE on 32-bit Windows
// Number of FILE records reserved in _iob; writeStream rejects any index at or above it, and of
// the lower ones only 1 and 2.
constexpr uint32_t kStreams = 20;
// Error numbers stored into the emulated errno word, never into the host's errno.
constexpr int32_t kEnomem = 12;
constexpr int32_t kErange = 34;
constexpr int32_t kEinval = 22;
constexpr int32_t kEbadf = 9;

// Collapses a comparison result to -1, 0 or 1, so sign(-57) is -1 and callers never see the host
// library's magnitudes.
int sign(int v) {
  return (v > 0) - (v < 0);
}

}  // namespace

// Registration happens only here; the stubs read iob and errnoAddress only when called, so the
// order of the install passes is free.
MsvcrtApi::MsvcrtApi(ApiTable& table, X86Machine& machine) : table(table), machine(machine) {
  installMemory();
  installStrings();
  installStdio();
  installMath();
  installRuntime();
}

// Shared by malloc, calloc, realloc and _strdup: a zero from the heap passes through as a null
// pointer and sets emulated errno to ENOMEM.
uint32_t MsvcrtApi::allocate(uint32_t size) {
  const uint32_t block = machine.heap().allocate(size);
  if (!block) machine.write32(errnoAddress, kEnomem);
  return block;
}

// Attaches at most the last 400 bytes of console output: with 1000 bytes buffered, the text from
// offset 600 on is appended to the message.
void MsvcrtApi::stop(const std::string& what) {
  std::string message = what;
  if (!console.empty()) {
    const size_t tail = console.size() > 400 ? console.size() - 400 : 0;
    message += "; its last console output: " + console.substr(tail);
  }
  machine.fail(message);
}

void MsvcrtApi::installMemory() {
  // words is the argument size in 32-bit stack words.
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Cdecl, words, std::move(h));
  };
  fn("malloc", 1, [this](ImportCall& c) { c.setResult(allocate(c.arg(0))); });
  fn("calloc", 2, [this](ImportCall& c) {
    // The product is taken in 64 bits, so 0x10000 * 0x10000 = 0x100000000 is caught and fails with
    // ENOMEM instead of wrapping to a zero-byte allocation.
    const uint64_t total = static_cast<uint64_t>(c.arg(0)) * c.arg(1);
    if (total > 0xffffffffu) {
      machine.write32(errnoAddress, kEnomem);
      c.setResult(0u);
      return;
    }
    const uint32_t block = allocate(static_cast<uint32_t>(total));
    // Zero-filled only when allocation succeeded.
    if (block) machine.fill(block, 0, static_cast<size_t>(total));
    c.setResult(block);
  });
  fn("free", 1, [this](ImportCall& c) {
    // Null is ignored; any other address the heap does not know stops the run.
    if (c.arg(0) != 0 && !machine.heap().release(c.arg(0))) stop("free of an address that is not a live heap block");
  });
  fn("realloc", 2, [this](ImportCall& c) {
    const uint32_t old = c.arg(0), size = c.arg(1);
    // Null acts as malloc, size zero frees and returns null, and otherwise the contents move to a
    // new block.
    if (old == 0) {
      c.setResult(allocate(size));
      return;
    }
    auto oldSize = machine.heap().blockSize(old);
    if (!oldSize) {
      stop("realloc of an address that is not a live heap block");
      return;
    }
    if (size == 0) {
      machine.heap().release(old);
      c.setResult(0u);
      return;
    }
    // The new block is allocated and filled before the old one is released, and min(old, new)
    // bytes are copied, so growing a 16-byte block to 64 copies 16 bytes.
    const uint32_t block = allocate(size);
    if (!block) {
      c.setResult(0u);  // the old block stays valid
      return;
    }
    std::vector<uint8_t> bytes(std::min(*oldSize, size));
    machine.read(old, bytes.data(), bytes.size());
    machine.write(block, bytes.data(), bytes.size());
    machine.heap().release(old);
    c.setResult(block);
  });
  fn("_msize", 1, [this](ImportCall& c) {
    auto size = machine.heap().blockSize(c.arg(0));
    // An address the heap does not know yields 0xffffffff.
    c.setResult(size ? *size : 0xffffffffu);
  });
  fn("memcpy", 3, [this](ImportCall& c) {
    machine.copy(c.arg(0), c.arg(1), c.arg(2));
    c.setResult(c.arg(0));
  });
  fn("memmove", 3, [this](ImportCall& c) {
    machine.copy(c.arg(0), c.arg(1), c.arg(2));
    c.setResult(c.arg(0));
  });
  fn("memset", 3, [this](ImportCall& c) {
    machine.fill(c.arg(0), static_cast<uint8_t>(c.arg(1)), c.arg(2));
    c.setResult(c.arg(0));
  });
  // The result is normalised to -1, 0 or 1 through sign.
  fn("memcmp", 3, [this](ImportCall& c) { c.setResult(sign(machine.compare(c.arg(0), c.arg(1), c.arg(2)))); });
  fn("memchr", 3, [this](ImportCall& c) {
    // find gives the emulated address of the first matching byte within n; no match becomes a null
    // pointer.
    c.setResult(machine.find(c.arg(0), static_cast<uint8_t>(c.arg(1)), c.arg(2)).value_or(0u));
  });
}

void MsvcrtApi::installStrings() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Cdecl, words, std::move(h));
  };
  fn("strlen", 1, [](ImportCall& c) { c.setResult(static_cast<uint32_t>(c.argString(0).size())); });
  fn("strcmp", 2,
     [](ImportCall& c) { c.setResult(sign(std::strcmp(c.argString(0).c_str(), c.argString(1).c_str()))); });
  fn("strncmp", 3, [this](ImportCall& c) {
    // Each side is read with a limit one past n, and the host strncmp then compares only the first
    // n bytes.
    const std::string a = machine.readString(c.arg(0), c.arg(2) + 1), b = machine.readString(c.arg(1), c.arg(2) + 1);
    c.setResult(sign(std::strncmp(a.c_str(), b.c_str(), c.arg(2))));
  });
  fn("_stricmp", 2,
     [](ImportCall& c) { c.setResult(sign(strcasecmp(c.argString(0).c_str(), c.argString(1).c_str()))); });
  fn("_strnicmp", 3,
     [](ImportCall& c) { c.setResult(sign(strncasecmp(c.argString(0).c_str(), c.argString(1).c_str(), c.arg(2)))); });
  fn("strcpy", 2, [this](ImportCall& c) {
    machine.writeString(c.arg(0), c.argString(1));
    c.setResult(c.arg(0));
  });
  fn("strncpy", 3, [this](ImportCall& c) {
    // Copies at most n bytes and pads with zeros up to n; no zero when the source is longer.
    const uint32_t n = c.arg(2);
    // The source terminator is looked for only within n bytes: source "abc" with n 8 copies 3
    // bytes and zero-fills 5, while a source of n or more bytes copies n and fills none.
    const auto end = machine.find(c.arg(1), 0, n);
    const uint32_t length = end ? *end - c.arg(1) : n;
    machine.copy(c.arg(0), c.arg(1), length);
    machine.fill(c.arg(0) + length, 0, n - length);
    c.setResult(c.arg(0));
  });
  fn("strcat", 2, [this](ImportCall& c) {
    // The destination's current length gives the address where the source is appended.
    const std::string head = c.argString(0);
    machine.writeString(c.arg(0) + static_cast<uint32_t>(head.size()), c.argString(1));
    c.setResult(c.arg(0));
  });
  fn("strncat", 3, [this](ImportCall& c) {
    const std::string head = c.argString(0);
    // At most n source characters are appended, so n 2 with "xyz" appends "xy".
    const std::string tail = machine.readString(c.arg(1)).substr(0, c.arg(2));
    machine.writeString(c.arg(0) + static_cast<uint32_t>(head.size()), tail);
    c.setResult(c.arg(0));
  });
  fn("strchr", 2, [](ImportCall& c) {
    const std::string s = c.argString(0);
    const char ch = static_cast<char>(c.arg(1));
    // Searching for zero yields the terminator's address: "ab" at 0x1000 gives 0x1002.
    const size_t at = ch == '\0' ? s.size() : s.find(ch);
    c.setResult(at == std::string::npos ? 0u : c.arg(0) + static_cast<uint32_t>(at));
  });
  fn("strrchr", 2, [](ImportCall& c) {
    const std::string s = c.argString(0);
    const char ch = static_cast<char>(c.arg(1));
    const size_t at = ch == '\0' ? s.size() : s.rfind(ch);
    c.setResult(at == std::string::npos ? 0u : c.arg(0) + static_cast<uint32_t>(at));
  });
  fn("strstr", 2, [](ImportCall& c) {
    // The match offset is added to the haystack's address; an empty needle matches at offset 0.
    const size_t at = c.argString(0).find(c.argString(1));
    c.setResult(at == std::string::npos ? 0u : c.arg(0) + static_cast<uint32_t>(at));
  });
  fn("_strdup", 1, [this](ImportCall& c) {
    const std::string s = c.argString(0);
    // One extra byte holds the terminator; on failure null is returned with errno already set by
    // allocate.
    const uint32_t block = allocate(static_cast<uint32_t>(s.size() + 1));
    if (block) machine.writeString(block, s);
    c.setResult(block);
  });
  fn("wcslen", 1,
     [this](ImportCall& c) { c.setResult(static_cast<uint32_t>(machine.readWideString(c.arg(0)).size())); });
  // Number parsing in the "C" locale; endptr gets the emulated address.
  auto parse = [this](ImportCall& c, auto convert) {
    // The text is parsed in host memory and the end offset mapped back: "  42x" at 0x2000 stops at
    // offset 4, so *endptr becomes 0x2004. Host errno is cleared first so that only this
    // conversion's ERANGE is forwarded.
    const std::string s = c.argString(0);
    char* end = nullptr;
    errno = 0;
    auto value = convert(s.c_str(), &end);
    if (errno == ERANGE) machine.write32(errnoAddress, kErange);
    // endptr is written only when it is non-null.
    if (c.arg(1)) machine.write32(c.arg(1), c.arg(0) + static_cast<uint32_t>(end - s.c_str()));
    return value;
  };
  fn("strtol", 3, [this, parse](ImportCall& c) {
    const int base = c.argInt(2);
    // Parsed as 64 bits and then clamped, so "3000000000" gives INT32_MAX and ERANGE.
    long long v = parse(c, [base](const char* s, char** e) { return std::strtoll(s, e, base); });
    if (v > INT32_MAX || v < INT32_MIN) {
      machine.write32(errnoAddress, kErange);
      v = v > 0 ? INT32_MAX : INT32_MIN;
    }
    c.setResult(static_cast<int32_t>(v));
  });
  fn("strtoul", 3, [this, parse](ImportCall& c) {
    const int base = c.argInt(2);
    const std::string s = c.argString(0);
    // Records whether the first non-whitespace character is a minus sign, before the value is
    // parsed.
    const bool negative =
        s.find_first_not_of(" \t\n\v\f\r") != std::string::npos && s[s.find_first_not_of(" \t\n\v\f\r")] == '-';
    long long v = parse(c, [base](const char* s, char** e) { return std::strtoll(s, e, base); });
    // Magnitudes beyond 32 bits on either side give UINT32_MAX and ERANGE, e.g. "5000000000"; "-1"
    // falls below this and yields 0xffffffff.
    if (v > static_cast<long long>(UINT32_MAX) || v < -static_cast<long long>(UINT32_MAX)) {
      machine.write32(errnoAddress, kErange);
      c.setResult(UINT32_MAX);
      return;
    }
    c.setResult(negative ? static_cast<uint32_t>(static_cast<int64_t>(v)) : static_cast<uint32_t>(v));
  });
  auto toInt = [](ImportCall& c) {
    // Base 10 with no end pointer; the 64-bit result is narrowed to 32 bits and errno is not
    // touched.
    c.setResult(static_cast<int32_t>(std::strtoll(c.argString(0).c_str(), nullptr, 10)));
  };
  fn("atoi", 1, toInt);
  fn("atol", 1, toInt);
  // Two pointer words, with the result returned through setDoubleResult.
  table.doubleFunction(kDll, "strtod", 2, [parse](ImportCall& c) {
    c.setDoubleResult(parse(c, [](const char* s, char** e) { return std::strtod(s, e); }));
  });
  table.doubleFunction(kDll, "atof", 1,
                       [](ImportCall& c) { c.setDoubleResult(std::strtod(c.argString(0).c_str(), nullptr)); });

  // Character classes of the "C" locale; EOF and bytes above 0x7f are in none.
  struct Class {
    const char* name;
    int (*test)(int);
  };
  static const Class classes[] = {
      {"isalpha", [](int ch) { return std::isalpha(ch); }},   {"isdigit", [](int ch) { return std::isdigit(ch); }},
      {"isalnum", [](int ch) { return std::isalnum(ch); }},   {"isspace", [](int ch) { return std::isspace(ch); }},
      {"isupper", [](int ch) { return std::isupper(ch); }},   {"islower", [](int ch) { return std::islower(ch); }},
      {"isxdigit", [](int ch) { return std::isxdigit(ch); }}, {"isprint", [](int ch) { return std::isprint(ch); }},
      {"ispunct", [](int ch) { return std::ispunct(ch); }},   {"iscntrl", [](int ch) { return std::iscntrl(ch); }}};
  for (const Class& k : classes) {
    auto test = k.test;
    fn(k.name, 1, [test](ImportCall& c) {
      const int32_t ch = c.argInt(0);
      // Only 0 to 0x7f reach the host test, so EOF and bytes such as 0xe9 are in no class.
      c.setResult(ch >= 0 && ch < 0x80 && test(ch) ? 1u : 0u);
    });
  }
  fn("toupper", 1, [](ImportCall& c) {
    const int32_t ch = c.argInt(0);
    // Only ASCII a to z change, e.g. 'q' (0x71) becomes 0x51; every other value, EOF included,
    // passes through.
    c.setResult(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  });
  fn("tolower", 1, [](ImportCall& c) {
    const int32_t ch = c.argInt(0);
    c.setResult(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  });
}

// The FILE pointer is turned back into a record index by its offset from iob: iob+32 is 1 (stdout)
// and iob+64 is 2 (stderr). An address before iob, inside a record, or any other index throws
// PeError. Accepted text is appended to console and also copied to the host's stderr when echo is
// set.
void MsvcrtApi::writeStream(uint32_t stream, const std::string& text) {
  // The index may wrap when stream is below iob, but the first test below rejects that case before
  // the index is used.
  const uint32_t index = (stream - iob) / kFileSize;
  if (stream < iob || (stream - iob) % kFileSize != 0 || index >= kStreams || (index != 1 && index != 2)) {
    throw PeError("output to a stream other than stdout and stderr");
  }
  console += text;
  if (echo) std::cerr << text << std::flush;
}

void MsvcrtApi::installStdio() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Cdecl, words, std::move(h));
  };
  // _iob: stdin, stdout and stderr first, as the runtime's FILE records.
  iob = machine.allocateStatic(kFileSize * kStreams);
  // Offset 16 of each of the first three records gets its descriptor number 0, 1 or 2; no other
  // field is written here.
  for (uint32_t i = 0; i < 3; ++i) machine.write32(iob + kFileSize * i + 16, i);  // _file
  // The _iob data export and __iob_func hand out the same address.
  table.data(kDll, "_iob", iob);
  fn("__iob_func", 0, [this](ImportCall& c) { c.setResult(iob); });
  const uint32_t stdoutStream = iob + kFileSize;

  fn("fputc", 2, [this](ImportCall& c) {
    writeStream(c.arg(1), std::string(1, static_cast<char>(c.arg(0))));
    // The character comes back as an unsigned byte, so an argument of 0x141 returns 0x41.
    c.setResult(c.arg(0) & 0xff);
  });
  fn("putc", 2, [this](ImportCall& c) {
    writeStream(c.arg(1), std::string(1, static_cast<char>(c.arg(0))));
    c.setResult(c.arg(0) & 0xff);
  });
  fn("putchar", 1, [this, stdoutStream](ImportCall& c) {
    writeStream(stdoutStream, std::string(1, static_cast<char>(c.arg(0))));
    c.setResult(c.arg(0) & 0xff);
  });
  fn("fputs", 2, [this](ImportCall& c) {
    writeStream(c.arg(1), c.argString(0));
    // Zero is the non-negative success value.
    c.setResult(0u);
  });
  fn("puts", 1, [this, stdoutStream](ImportCall& c) {
    writeStream(stdoutStream, c.argString(0) + "\n");
    c.setResult(0u);
  });
  fn("fwrite", 4, [this](ImportCall& c) {
    // The byte count is size times count (4 and 3 give 12 bytes), and the item count is returned.
    const uint64_t total = static_cast<uint64_t>(c.arg(1)) * c.arg(2);
    std::string bytes(static_cast<size_t>(total), '\0');
    machine.read(c.arg(0), bytes.data(), bytes.size());
    writeStream(c.arg(3), bytes);
    c.setResult(c.arg(2));
  });
  // Nothing is buffered here, since writeStream delivers each write at once.
  fn("fflush", 1, [](ImportCall& c) { c.setResult(0u); });
  // Low-level files: the process has no console input and opens no files.
  fn("_read", 3, [this](ImportCall& c) {
    // Descriptor 0 always reports end of input; every other descriptor fails with EBADF and -1.
    if (c.argInt(0) == 0) {
      c.setResult(0u);  // end of input
      return;
    }
    machine.write32(errnoAddress, kEbadf);
    c.setResult(0xffffffffu);
  });
  fn("_write", 3, [this, stdoutStream](ImportCall& c) {
    const int32_t fd = c.argInt(0);
    if (fd != 1 && fd != 2) {
      machine.write32(errnoAddress, kEbadf);
      c.setResult(0xffffffffu);
      return;
    }
    std::string bytes(c.arg(2), '\0');
    machine.read(c.arg(1), bytes.data(), bytes.size());
    // Descriptor 2 maps to the record after stdout, so both descriptors reach writeStream's checks
    // as FILE addresses.
    writeStream(stdoutStream + (fd == 2 ? kFileSize : 0), bytes);
    c.setResult(c.arg(2));
  });
  fn("_close", 1, [this](ImportCall& c) {
    const int32_t fd = c.argInt(0);
    // Descriptors 0 to 2 close without effect; any other fails with EBADF.
    if (fd >= 0 && fd <= 2) {
      c.setResult(0u);
      return;
    }
    machine.write32(errnoAddress, kEbadf);
    c.setResult(0xffffffffu);
  });
  fn("fprintf", 2, [this](ImportCall& c) {
    // argAddress(2) is the stack address of the first variadic argument, which PrintfFormatter
    // reads from; the v-variants pass their va_list value instead.
    const std::string text = PrintfFormatter(machine, c.argAddress(2)).format(c.argString(1));
    writeStream(c.arg(0), text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  fn("vfprintf", 3, [this](ImportCall& c) {
    const std::string text = PrintfFormatter(machine, c.arg(2)).format(c.argString(1));
    writeStream(c.arg(0), text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  fn("printf", 1, [this, stdoutStream](ImportCall& c) {
    const std::string text = PrintfFormatter(machine, c.argAddress(1)).format(c.argString(0));
    writeStream(stdoutStream, text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  fn("vprintf", 2, [this, stdoutStream](ImportCall& c) {
    const std::string text = PrintfFormatter(machine, c.arg(1)).format(c.argString(0));
    writeStream(stdoutStream, text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  fn("sprintf", 2, [this](ImportCall& c) {
    const std::string text = PrintfFormatter(machine, c.argAddress(2)).format(c.argString(1));
    // The whole text is written with no size limit, and the length without terminator is returned.
    machine.writeString(c.arg(0), text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  fn("vsprintf", 3, [this](ImportCall& c) {
    const std::string text = PrintfFormatter(machine, c.arg(2)).format(c.argString(1));
    machine.writeString(c.arg(0), text);
    c.setResult(static_cast<uint32_t>(text.size()));
  });
  // msvcrt's _snprintf: no zero when the text fills the buffer, -1 when it does not fit.
  auto bounded = [this](ImportCall& c, uint32_t args) {
    // With count 5, "hello" writes 5 bytes with no terminator and returns 5, "hello!" writes 5 and
    // returns -1, and "hi" writes "hi" plus a zero and returns 2.
    const std::string text = PrintfFormatter(machine, args).format(c.argString(2));
    const uint32_t count = c.arg(1);
    if (text.size() > count) {
      machine.write(c.arg(0), text.data(), count);
      c.setResult(0xffffffffu);
      return;
    }
    machine.write(c.arg(0), text.data(), text.size());
    if (text.size() < count) machine.write(c.arg(0) + static_cast<uint32_t>(text.size()), "", 1);
    c.setResult(static_cast<uint32_t>(text.size()));
  };
  // The variadic arguments begin at word 3 here, while _vsnprintf finds its va_list value at word
  // 3.
  fn("_snprintf", 3, [bounded](ImportCall& c) { bounded(c, c.argAddress(3)); });
  fn("_vsnprintf", 4, [bounded](ImportCall& c) { bounded(c, c.arg(3)); });
}

void MsvcrtApi::installMath() {
  // The host's C library computes these; results are correctly rounded where
  // it is, which real msvcrt is not always in the last place.
  struct Unary {
    const char* name;
    double (*f)(double);
  };
  static const Unary unary[] = {
      {"log10", [](double x) { return std::log10(x); }}, {"log", [](double x) { return std::log(x); }},
      {"exp", [](double x) { return std::exp(x); }},     {"sqrt", [](double x) { return std::sqrt(x); }},
      {"sin", [](double x) { return std::sin(x); }},     {"cos", [](double x) { return std::cos(x); }},
      {"tan", [](double x) { return std::tan(x); }},     {"asin", [](double x) { return std::asin(x); }},
      {"acos", [](double x) { return std::acos(x); }},   {"atan", [](double x) { return std::atan(x); }},
      {"sinh", [](double x) { return std::sinh(x); }},   {"cosh", [](double x) { return std::cosh(x); }},
      {"tanh", [](double x) { return std::tanh(x); }},   {"floor", [](double x) { return std::floor(x); }},
      {"ceil", [](double x) { return std::ceil(x); }},   {"fabs", [](double x) { return std::fabs(x); }}};
  for (const Unary& u : unary) {
    auto f = u.f;
    // Two words because the single double argument fills two stack words.
    table.doubleFunction(kDll, u.name, 2, [f](ImportCall& c) { c.setDoubleResult(f(c.argDouble(0))); });
  }
  // The second double begins at word 2, after the first one's two words.
  table.doubleFunction(kDll, "pow", 4,
                       [](ImportCall& c) { c.setDoubleResult(std::pow(c.argDouble(0), c.argDouble(2))); });
  table.doubleFunction(kDll, "atan2", 4,
                       [](ImportCall& c) { c.setDoubleResult(std::atan2(c.argDouble(0), c.argDouble(2))); });
  table.doubleFunction(kDll, "fmod", 4,
                       [](ImportCall& c) { c.setDoubleResult(std::fmod(c.argDouble(0), c.argDouble(2))); });
  // A double followed by an int makes three words, and the int sits at word 2.
  table.doubleFunction(kDll, "ldexp", 3,
                       [](ImportCall& c) { c.setDoubleResult(std::ldexp(c.argDouble(0), c.argInt(2))); });
  table.doubleFunction(kDll, "frexp", 3, [this](ImportCall& c) {
    int exponent = 0;
    c.setDoubleResult(std::frexp(c.argDouble(0), &exponent));
    // The exponent goes through the int pointer at word 2, so 8.0 returns 0.5 and stores 4.
    machine.write32(c.arg(2), static_cast<uint32_t>(exponent));
  });
  table.doubleFunction(kDll, "modf", 3, [this](ImportCall& c) {
    double whole = 0;
    c.setDoubleResult(std::modf(c.argDouble(0), &whole));
    // The fraction is returned and the whole part is stored as an 8-byte double, so 3.75 returns
    // 0.75 and stores 3.0.
    machine.write(c.arg(2), &whole, 8);
  });
}

void MsvcrtApi::installRuntime() {
  auto fn = [this](const char* name, int words, StubHandler h) {
    table.function(kDll, name, CallConv::Cdecl, words, std::move(h));
  };
  // A single errno word serves the one emulated thread; _errno returns its address.
  errnoAddress = machine.allocateStatic(4);
  fn("_errno", 0, [this](ImportCall& c) { c.setResult(errnoAddress); });
  const uint32_t mbCurMax = machine.allocateStatic(4);
  // One byte per character, and the data export and the function report the same value.
  machine.write32(mbCurMax, 1);
  table.data(kDll, "__mb_cur_max", mbCurMax);
  fn("___mb_cur_max_func", 0, [](ImportCall& c) { c.setResult(1u); });
  fn("___lc_codepage_func", 0, [](ImportCall& c) { c.setResult(0u); });  // the "C" locale

  // The runtime start-up walks its constructor tables in emulated code,
  // since each entry is emulated code too.
  table.data(kDll, "_initterm", machine.addCode({0x56, 0x57, 0x8b, 0x74, 0x24, 0x0c, 0x8b, 0x7c, 0x24, 0x10,
                                                 0x39, 0xfe, 0x73, 0x0d, 0x8b, 0x06, 0x85, 0xc0, 0x74, 0x02,
                                                 0xff, 0xd0, 0x83, 0xc6, 0x04, 0xeb, 0xef, 0x5f, 0x5e, 0xc3}));
  table.data(kDll, "_initterm_e",
             machine.addCode({0x56, 0x57, 0x8b, 0x74, 0x24, 0x0c, 0x8b, 0x7c, 0x24, 0x10, 0x39, 0xfe,
                              0x73, 0x11, 0x8b, 0x06, 0x85, 0xc0, 0x74, 0x06, 0xff, 0xd0, 0x85, 0xc0,
                              0x75, 0x07, 0x83, 0xc6, 0x04, 0xeb, 0xeb, 0x31, 0xc0, 0x5f, 0x5e, 0xc3}));
  // One thread: the runtime's locks have nobody to wait for.
  fn("_lock", 1, [](ImportCall&) {});
  fn("_unlock", 1, [](ImportCall&) {});

  // The "C" locale: lconv with "." as decimal point, every other text empty
  // and every number CHAR_MAX.
  const uint32_t dot = machine.allocateStatic(2);
  // Ten pointer fields fill bytes 0 to 39 and eight char fields fill bytes 40 to 47, which is why
  // 48 bytes are reserved.
  machine.writeString(dot, ".");
  const uint32_t empty = machine.allocateStatic(1);
  machine.writeString(empty, "");
  const uint32_t lconv = machine.allocateStatic(48);
  machine.write32(lconv, dot);
  for (uint32_t i = 1; i < 10; ++i) machine.write32(lconv + 4 * i, empty);
  machine.fill(lconv + 40, 127, 8);
  fn("localeconv", 0, [lconv](ImportCall& c) { c.setResult(lconv); });
  const uint32_t cLocale = machine.allocateStatic(2);
  machine.writeString(cLocale, "C");
  // A query (null name), "" or "C" returns the "C" name; any other name, such as "de_DE", returns
  // null.
  fn("setlocale", 2, [cLocale](ImportCall& c) {
    const std::string wanted = c.argString(1);
    c.setResult(c.arg(1) == 0 || wanted.empty() || wanted == "C" ? cLocale : 0u);
  });
  const uint32_t errorText = machine.allocateStatic(128);
  fn("strerror", 1, [this, errorText](ImportCall& c) {
    // The host's message is cut to 127 characters so that it fits the 128-byte buffer with its
    // terminator; each call overwrites the buffer.
    machine.writeString(errorText, std::string(std::strerror(c.argInt(0))).substr(0, 127));
    c.setResult(errorText);
  });

  // Each fatal exit of the runtime ends in stop, so the failure message carries the console tail.
  fn("abort", 0, [this](ImportCall&) { stop("the plug-in called abort()"); });
  fn("_amsg_exit", 1, [this](ImportCall& c) {
    // The code is appended to "R60", so an argument of 19 reads R6019.
    stop("the plug-in's runtime stopped with error R60" + std::to_string(c.argInt(0)) + " (_amsg_exit)");
  });
  fn("exit", 1, [this](ImportCall& c) { stop("the plug-in called exit(" + std::to_string(c.argInt(0)) + ")"); });
  fn("_exit", 1, [this](ImportCall& c) { stop("the plug-in called _exit(" + std::to_string(c.argInt(0)) + ")"); });
  fn("_assert", 3, [this](ImportCall& c) {
    stop("assertion failed in the plug-in: " + c.argString(0) + " (" + c.argString(1) + ":" +
         std::to_string(c.argInt(2)) + ")");
  });
  fn("_invalid_parameter_noinfo", 0, [this](ImportCall&) {
    // errno is set before stopping.
    machine.write32(errnoAddress, kEinval);
    stop("the plug-in's runtime found an invalid parameter");
  });
}
