/*
 * Builds multipart/form-data request bodies wholly in a string. A random boundary is chosen, and
 * PartWriter writes each part's delimiter and headers. File parts are copied in from their streams
 * by copyContent, then each form field value becomes its own part. A scope guard closes every
 * file-backed stream on every return path. Request::File records a file under a field name and
 * switches the request to this encoder.
 */
#include "sdk_surface/rest/multipart.hpp"

#include <fstream>
#include <random>

#include "text/go_format.hpp"

namespace monitoring::sdk::rest {
namespace {

// Draws 30 random bytes and writes each as two lowercase hex digits, high nibble first, for a
// 60-character boundary. For example, the byte 0xa7 gives "a7".
std::string randomBoundary() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::string out;
  for (int i = 0; i < 30; ++i) {
    unsigned byte = device() & 0xff;
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

// A content that reads from a file (std::ifstream, std::fstream, or any
// stream over a std::filebuf) holds it open until it is closed here.
void closeAll(const std::map<std::string, std::vector<File>>& files) {
  for (const auto& [name, list] : files) {
    for (const auto& file : list) {
      if (!file.Content) continue;
      if (auto* buffer = dynamic_cast<std::filebuf*>(file.Content->rdbuf())) buffer->close();
    }
  }
}

// first_ lets the first delimiter omit the leading CRLF. Every later delimiter starts with the
// CRLF that ends the previous part's body.
class PartWriter {
 public:
  explicit PartWriter(std::string boundary) : boundary_(std::move(boundary)) {}

  void open(const std::vector<std::pair<std::string, std::string>>& headers) {
    out_ += first_ ? "--" : "\r\n--";
    first_ = false;
    out_ += boundary_ + "\r\n";
    for (const auto& [name, value] : headers) out_ += name + ": " + value + "\r\n";
    out_ += "\r\n";
  }
  std::string& body() { return out_; }
  // With no parts written the result is just "--boundary--\r\n". The buffer is moved out, so the
  // writer is spent after one call.
  std::string close() {
    out_ += (first_ ? "--" : "\r\n--") + boundary_ + "--\r\n";
    return std::move(out_);
  }

 private:
  std::string boundary_;
  std::string out_;
  bool first_ = true;
};

// A content that cannot be read (a file that did not open, a stream that
// has failed or fails while it is read) fails the build; an empty one is an
// empty part.
Status copyContent(const File& file, std::string& out) {
  // A part with no content stream is written as an empty part, not treated as an error.
  if (!file.Content) return {};
  std::istream& in = *file.Content;
  auto unreadable = [&] { return Fail("multipart: could not read file " + file.Name, ErrorKind::Io); };
  auto* fileBuffer = dynamic_cast<std::filebuf*>(in.rdbuf());
  // Rejects a missing buffer, a stream already in a failed state, or a file buffer that never
  // opened, before anything is read.
  if (in.rdbuf() == nullptr || !in.good() || (fileBuffer != nullptr && !fileBuffer->is_open())) return unreadable();
  char chunk[16 * 1024];
  try {
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) out.append(chunk, static_cast<std::size_t>(in.gcount()));
  } catch (const std::exception&) {
    return unreadable();  // a stream that throws on its failure
  }
  // eof and fail are expected after the final short read, so only bad() marks a read error here.
  if (in.bad()) return unreadable();
  return {};
}

}  // namespace

std::string escapeQuotes(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

Result<MultipartBody> BuildMultipart(const std::map<std::string, std::vector<File>>& files,
                                     const Values& fields) {
  // The destructor runs on every return, including the early failure inside the file loop, so
  // file-backed streams are closed whatever the outcome.
  struct Closer {
    const std::map<std::string, std::vector<File>>& files;
    ~Closer() { closeAll(files); }
  } closer{files};

  std::string boundary = randomBoundary();
  PartWriter writer(boundary);
  for (const auto& [name, list] : files) {
    for (const auto& file : list) {
      writer.open({{"Content-Disposition", text::Format("form-data; name=\"%s\"; filename=\"%s\"",
                                                        escapeQuotes(name), escapeQuotes(file.Name))},
                   {"Content-Type", file.Type.empty() ? "application/octet-stream" : file.Type}});
      // On a read failure the partly built body is dropped and only the error is returned.
      if (auto ok = copyContent(file, writer.body()); !ok) return Fail(ok.error());
    }
  }
  // Fields come after all file parts. The map and each value list keep their order, so names
  // appear in ascending order.
  for (const auto& [name, values] : fields) {
    for (const auto& value : values) {
      writer.open({{"Content-Disposition", text::Format("form-data; name=\"%s\"", escapeQuotes(name))}});
      writer.body() += value;
    }
  }
  return MultipartBody{"multipart/form-data; boundary=" + boundary, writer.close()};
}

namespace {

Result<std::pair<std::string, std::string>> encodeMultipart(const std::map<std::string, std::vector<File>>& files,
                                                           const Values& fields) {
  auto built = BuildMultipart(files, fields);
  if (!built) return Fail(built.error());
  return std::pair{std::move(built->contentType), std::move(built->body)};
}

}  // namespace

// Repeated calls with one name append, so several files can share a field. Every call sets the
// multipart encoder.
Request& Request::File(std::string name, rest::File file) {
  files_[std::move(name)].push_back(std::move(file));
  multipart_ = &encodeMultipart;
  return *this;
}

}  // namespace monitoring::sdk::rest
