// Form bodies (URL-encoded or multipart) and gzip compression of request bodies.
#include <zlib.h>

#include <random>

#include "core/request_builder.hpp"
#include "core/utilities.hpp"
#include "text/go_format.hpp"
#include "text/url_escape.hpp"

namespace monitoring::core {
namespace {

constexpr const char* kContentError = "Error: unable to determine the type of 'content' provided";

// Each draw from random_device contributes four bits, giving sixty hex digits; a fresh boundary
// per body makes a clash with part data unlikely.
std::string RandomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 60; ++i) out += kHex[device() & 15];
  return out;
}

// A field name or file name is placed inside quoted Content-Disposition parameters, so backslashes
// and double quotes get a backslash: a"b becomes a\"b.
std::string EscapeQuotes(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

Result<std::string> PartData(const FormData& part) {
  if (const auto* stream = std::get_if<ByteStream>(&part.contents)) return stream->bytes;
  if (IsJSONMimeType(part.contentType) || IsJSONPatchMimeType(part.contentType)) {
    try {
      // Under a JSON content type, a text part is encoded as a JSON string, quotes included, not
      // taken as ready JSON text.
      if (const auto* text = std::get_if<std::string>(&part.contents)) return JSONBodyText(nlohmann::json(*text));
      return JSONBodyText(std::get<nlohmann::json>(part.contents));
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
  }
  // Under other content types a text passes unchanged, while a JSON value part fails with
  // kContentError.
  if (const auto* text = std::get_if<std::string>(&part.contents)) return *text;
  return Fail(kContentError);
}

}  // namespace

Status RequestBuilder::BuildForm() {
  // The header is compared as a whole string, so only this exact value selects URL encoding;
  // anything else, including no Content-Type, builds multipart.
  if (http::HeaderGet(Header, "Content-Type") == "application/x-www-form-urlencoded") {
    QueryValues values;
    for (const auto& [field, parts] : Form) {
      for (const auto& part : parts) {
        const auto* text = std::get_if<std::string>(&part.contents);
        if (!text) return Fail(kContentError);  // a URL-encoded form holds texts only
        values[field].push_back(*text);
      }
    }
    Body = text::EncodeQuery(values);
    return {};
  }
  const std::string boundary = RandomBoundary();
  std::string body;
  for (const auto& [field, parts] : Form) {
    for (const auto& part : parts) {
      auto data = PartData(part);
      if (!data) return Fail(data.error());
      body += "--" + boundary + "\r\n";
      body += "Content-Disposition: " + text::Format("form-data; name=\"%s\"", EscapeQuotes(field));
      if (!part.fileName.empty()) body += text::Format("; filename=\"%s\"", EscapeQuotes(part.fileName));
      body += "\r\n";
      if (!part.contentType.empty()) body += "Content-Type: " + part.contentType + "\r\n";
      body += "\r\n" + *data + "\r\n";
    }
  }
  body += "--" + boundary + "--\r\n";
  Body = std::move(body);
  // The header is set only after every part has been built, so a failing part leaves both Body and
  // Header unchanged.
  AddHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
  return {};
}

Status RequestBuilder::CompressBody() {
  auto encodings = http::HeaderValues(Header, "Content-Encoding");
  // A body already marked gzip is left alone, so it is never compressed twice.
  if (SliceContains(encodings, "gzip")) return {};
  z_stream zs{};
  // Window bits of 15 + 16 make zlib write a gzip wrapper instead of a zlib one.
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return Fail("gzip compression could not start");
  }
  // deflateBound gives the worst-case output for a single Z_FINISH call; any result other than
  // Z_STREAM_END counts as failure.
  std::string out(deflateBound(&zs, Body->size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(Body->data());
  zs.avail_in = static_cast<uInt>(Body->size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) return Fail("gzip compression failed");
  Body = std::move(out);
  http::HeaderAdd(Header, "Content-Encoding", "gzip");
  return {};
}

}  // namespace monitoring::core
