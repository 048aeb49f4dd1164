/*
 * Helpers shared by the fuzz targets: property failures print a message and abort, so the fuzzer
 * records the input as a crash. Text helpers split one input into several values and judge UTF-8,
 * and a base64url encoder builds token parts. A per-process scratch directory lives in one
 * function-local static string. The first FreshScratchDir call creates it and registers its
 * removal at exit, and each later call empties it, so targets call it before WriteFile and
 * ReadFile. AnsweringTransport wraps the tests' in-memory transport so clients decode fuzzer bytes
 * without any network.
 */
#include "support/fuzz_support.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/memory_transport.hpp"


namespace monitoring::fuzz {

// The flush comes before std::abort, so the message is on stderr before SIGABRT ends the process.
void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
  std::abort();
}

// Every separator closes a piece, so empty text gives one empty piece and "a\0b\0" gives "a", "b"
// and "".
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool IsValidUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    unsigned code = 0;
    unsigned minimum = 0;
    // The lead byte sets the length and the smallest code point that length may hold. For C3 A9
    // the code is (0x03 << 6) | 0x29 = 0xE9, which is at least 0x80, so it is valid. For C0 80 the
    // code is 0, which is overlong.
    if ((c & 0xE0) == 0xC0) {
      length = 2, code = c & 0x1F, minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3, code = c & 0x0F, minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4, code = c & 0x07, minimum = 0x10000;
    } else {
      // A continuation byte (80 to BF) or F8 to FF cannot start a sequence.
      return false;
    }
    // A sequence cut off by the end of the text is rejected before any byte past the end is read.
    if (i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // F4 90 80 80 decodes to 0x110000 and fails here, as do ED A0 80 (0xD800, a surrogate) and
    // overlong forms.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

namespace {
// An empty root means no directory has been made yet in this process.
std::string& ScratchRoot() {
  static std::string root;
  return root;
}
void RemoveScratchRoot() {
  std::error_code ec;
  // The error_code overload keeps remove_all from throwing during exit.
  if (!ScratchRoot().empty()) std::filesystem::remove_all(ScratchRoot(), ec);
}
}  // namespace

std::string FreshScratchDir() {
  std::string& root = ScratchRoot();
  if (root.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // mkdtemp replaces the XXXXXX in place, so the writable buffer of `pattern` becomes the
    // directory's name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/monitoring-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot create a scratch directory", pattern);
    root = pattern;
    // Registered only on the first call, because root stays non-empty afterwards.
    std::atexit(RemoveScratchRoot);
  }
  std::error_code ec;
  // Only the contents are cleared, so every call returns the same path, and errors are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) std::filesystem::remove_all(entry.path(), ec);
  return root;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::error_code ec;
  // Creates missing parents, so a nested path such as dir/.cf/config.json can be written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write a scratch file", path);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // The extra parentheses stop the first argument from being parsed as a function declaration.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every 3 bytes give 4 characters. "M" (0x4D) gives 'T' from its top 6 bits, then its last 2 bits
// shifted left by 4 (0x10) give 'Q': "TQ".
std::string EncodeBase64URL(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (const char c : bytes) {
    // Only the low bits not yet emitted matter; unsigned shifting drops the higher ones.
    buffer = (buffer << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kAlphabet[(buffer >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kAlphabet[(buffer << (6 - bits)) & 0x3F];
  return out;
}

std::shared_ptr<http::Transport> AnsweringTransport(int status, std::string body) {
  return std::make_shared<test_support::MemoryTransport>(std::vector<test_support::Exchange>{
      {.method = "", .url = "", .status = status, .body = std::move(body), .everyTime = true}});
}

}  // namespace monitoring::fuzz
