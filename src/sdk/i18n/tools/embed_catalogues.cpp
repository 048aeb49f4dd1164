// Build-time tool: gzip-compresses catalogue files into a C++ source that
// defines a table of EmbeddedAsset entries.
//
//   embed_catalogues OUT.cpp NAMESPACE FUNCTION ASSET_PREFIX FILE...
//
// Each asset is named ASSET_PREFIX + the file's base name. The output only
// changes when an input does (gzip header without time stamp, sorted names).

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

namespace {

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return in.good() || in.eof();
}

bool gzip(const std::string& data, std::string& out) {
  z_stream zs{};
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  out.resize(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return rc == Z_STREAM_END;
}

void writeBytes(std::ostream& os, const std::string& bytes) {
  static const char* hex = "0123456789abcdef";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    os << (i % 16 == 0 ? "\n    " : " ") << "0x" << hex[b >> 4] << hex[b & 15] << ',';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::cerr << "usage: embed_catalogues OUT.cpp NAMESPACE FUNCTION ASSET_PREFIX FILE...\n";
    return 2;
  }
  const std::string outPath = argv[1], ns = argv[2], fn = argv[3], prefix = argv[4];
  std::vector<std::string> files(argv + 5, argv + argc);
  std::ranges::sort(files, {}, [](const std::string& f) { return std::filesystem::path(f).filename().string(); });

  std::ostringstream os;
  os << "// Generated at build time by embed_catalogues; do not edit.\n"
     << "#include <span>\n\n#include \"sdk/i18n/embedded_asset.hpp\"\n\n"
     << "namespace " << ns << " {\nnamespace {\n";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string raw, packed;
    if (!readFile(files[i], raw)) {
      std::cerr << "embed_catalogues: cannot read " << files[i] << "\n";
      return 1;
    }
    if (!gzip(raw, packed)) {
      std::cerr << "embed_catalogues: cannot compress " << files[i] << "\n";
      return 1;
    }
    names.push_back(prefix + std::filesystem::path(files[i]).filename().string());
    os << "const unsigned char kAsset" << i << "[] = {";
    writeBytes(os, packed);
    os << "\n};\n";
  }
  os << "const monitoring::sdk::i18n::EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    os << "    {\"" << names[i] << "\", kAsset" << i << ", sizeof(kAsset" << i << ")},\n";
  }
  os << "};\n}  // namespace\n\n"
     << "std::span<const monitoring::sdk::i18n::EmbeddedAsset> " << fn << "() { return kAssets; }\n\n"
     << "}  // namespace " << ns << "\n";

  std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
  out << os.str();
  out.close();
  if (!out) {
    std::cerr << "embed_catalogues: cannot write " << outPath << "\n";
    return 1;
  }
  return 0;
}
