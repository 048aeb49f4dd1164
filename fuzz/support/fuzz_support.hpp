#pragma once
// What the fuzz targets share: property checks that stop the run with a
// message (so the fuzzer records the input as a crash), splitting one input
// into several values, and a transport that answers every request with a
// canned response (the in-memory transport of tests/support), so the
// platform clients decode fuzzer bytes exactly as they decode a service's
// answer, without any network.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.hpp"  // header only: the transport interface and its records

namespace monitoring::fuzz {

// Prints "property failed: what" and the detail, then aborts.
[[noreturn]] void Fail(std::string_view what, std::string_view detail = {});
inline void Check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds) Fail(what, detail);
}

// Runs fn and aborts when an exception escapes it: every entry point under
// test promises errors as values.
template <class Fn>
void NoThrow(std::string_view what, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Fail(std::string("exception escaped from ").append(what), e.what());
  } catch (...) {
    Fail(std::string("exception escaped from ").append(what), "(not a std::exception)");
  }
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The pieces of text between the separator bytes (an input without the
// separator is one piece).
std::vector<std::string> Split(std::string_view text, char separator);

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUTF8(std::string_view text);

// A transport (the tests' in-memory one) that answers every request with
// `status` and `body` as JSON, so the platform clients decode fuzzer bytes
// exactly as they decode a service's answer.
std::shared_ptr<http::Transport> AnsweringTransport(int status, std::string body);

// A directory of this process's own below $TMPDIR (else /tmp), emptied on
// every call and removed at exit.
std::string FreshScratchDir();
void WriteFile(const std::string& path, std::string_view bytes);
// The file's bytes; nullopt when it cannot be read.
std::optional<std::string> ReadFile(const std::string& path);

// Unpadded base64url, the encoding of the parts of a JSON web token.
std::string EncodeBase64URL(std::string_view bytes);

}  // namespace monitoring::fuzz
