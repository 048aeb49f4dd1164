#include "sdk_surface/rest/multipart.hpp"

#include <fstream>
#include <random>
#include <sstream>

#include "text/go_format.hpp"

namespace monitoring::sdk::rest {
namespace {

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

void closeAll(const std::map<std::string, std::vector<File>>& files) {
  for (const auto& [name, list] : files) {
    for (const auto& file : list) {
      if (auto* stream = dynamic_cast<std::ifstream*>(file.Content.get())) stream->close();
    }
  }
}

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
  std::string close() {
    out_ += (first_ ? "--" : "\r\n--") + boundary_ + "--\r\n";
    return std::move(out_);
  }

 private:
  std::string boundary_;
  std::string out_;
  bool first_ = true;
};

Status copyContent(const File& file, std::string& out) {
  if (!file.Content) return {};
  std::ostringstream buffer;
  buffer << file.Content->rdbuf();
  if (file.Content->bad()) return Fail("multipart: could not read file " + file.Name, ErrorKind::Io);
  out += buffer.str();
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
      if (auto ok = copyContent(file, writer.body()); !ok) return Fail(ok.error());
    }
  }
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

Request& Request::File(std::string name, rest::File file) {
  files_[std::move(name)].push_back(std::move(file));
  multipart_ = &encodeMultipart;
  return *this;
}

}  // namespace monitoring::sdk::rest
