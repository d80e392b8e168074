// Build-time generator of the embedded front-end table: compresses every file of a built page
// folder with Brotli, computes the script hashes the page's content-security policy needs, and
// writes them as a C++ source file.
//
//   qm-embed <page folder> <output .cpp>
//
// Script hashes: every ".js"/".mjs" module over its exact bytes, and every inline <script>
// (one without a src attribute) of every ".html" page over the text between its tags.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// "'sha256-<base64>'" of the bytes.
std::string csp_hash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

// The opening tag, lower-cased, from "<script" to its ">".
bool opening_tag_has_src(std::string_view tag) {
  auto space = [&](std::size_t i) { return std::isspace(static_cast<unsigned char>(tag[i])) != 0; };
  std::size_t i = 7;
  while (i < tag.size() && tag[i] != '>') {
    while (i < tag.size() && (space(i) || tag[i] == '/')) ++i;
    const std::size_t start = i;
    while (i < tag.size() && !space(i) && tag[i] != '=' && tag[i] != '>' && tag[i] != '/') ++i;
    if (tag.substr(start, i - start) == "src") return true;
    while (i < tag.size() && space(i)) ++i;
    if (i < tag.size() && tag[i] == '=') {
      ++i;
      while (i < tag.size() && space(i)) ++i;
      if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
        const char quote = tag[i++];
        while (i < tag.size() && tag[i] != quote) ++i;
        ++i;
      } else {
        while (i < tag.size() && !space(i) && tag[i] != '>') ++i;
      }
    }
  }
  return false;
}

std::vector<std::string> inline_script_hashes(const std::string& html) {
  std::vector<std::string> out;
  const std::string text = lower(html);
  std::size_t pos = 0;
  while ((pos = text.find("<script", pos)) != std::string::npos) {
    std::size_t name_end = pos + 7;
    if (name_end < text.size() &&
        !(std::isspace(static_cast<unsigned char>(text[name_end])) || text[name_end] == '>')) {
      pos = name_end;
      continue;
    }
    std::size_t open_end = text.find('>', name_end);
    if (open_end == std::string::npos) break;
    std::size_t close = text.find("</script", open_end + 1);
    if (close == std::string::npos) break;
    if (!opening_tag_has_src(text.substr(pos, open_end - pos + 1)))
      out.push_back(csp_hash(std::string_view(html).substr(open_end + 1, close - open_end - 1)));
    pos = close + 8;
  }
  return out;
}

std::string compress(const std::string& data, bool text) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 1024, '\0');
  std::size_t out_size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             data.size(), reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data())))
    throw std::runtime_error("Brotli compression failed");
  out.resize(out_size);
  return out;
}

bool is_text(const std::string& key) {
  for (const char* ext : {".html", ".js", ".mjs", ".css", ".json", ".svg", ".txt", ".map"})
    if (ends_with(key, ext)) return true;
  return false;
}

// A C++ string literal; octal escapes are avoided so that a following digit cannot join one.
std::string cpp_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qm-embed <page folder> <output .cpp>\n";
    return 2;
  }
  try {
    const fs::path root = argv[1];
    std::map<std::string, fs::path> files;  // key -> path, sorted by key
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      if (!entry.is_regular_file()) continue;
      files["/" + fs::relative(entry.path(), root).generic_string()] = entry.path();
    }

    std::ostringstream src;
    src << "// Generated by qm-embed from the built page; do not edit.\n"
           "#include \"shell/embedded_table.h\"\n\n"
           "namespace qm::shell {\nnamespace {\n\n";
    std::vector<std::string> script_hashes;
    std::map<std::string, std::vector<std::string>> page_hashes;
    std::size_t index = 0;
    for (const auto& [key, path] : files) {
      const std::string data = read_file(path);
      if (ends_with(key, ".js") || ends_with(key, ".mjs")) script_hashes.push_back(csp_hash(data));
      if (ends_with(key, ".html")) {
        auto hashes = inline_script_hashes(data);
        if (!hashes.empty()) page_hashes[key] = std::move(hashes);
      }
      const std::string packed = compress(data, is_text(key));
      src << "// " << key << ": " << data.size() << " bytes\n";
      src << "const unsigned char file" << index << "[] = {";
      for (std::size_t i = 0; i < packed.size(); ++i) {
        if (i % 20 == 0) src << "\n ";
        src << ' ' << static_cast<unsigned>(static_cast<unsigned char>(packed[i])) << ',';
      }
      src << "\n};\n";
      ++index;
    }
    std::sort(script_hashes.begin(), script_hashes.end());

    src << "\nconst EmbeddedFile files[] = {\n";
    index = 0;
    for (const auto& entry : files) {
      src << "  {" << cpp_string(entry.first) << ", file" << index << ", sizeof file" << index << "},\n";
      ++index;
    }
    src << "  {}\n};\n\nconst std::string_view script_hashes[] = {\n";
    for (const auto& h : script_hashes) src << "  " << cpp_string(h) << ",\n";
    src << "  {}\n};\n\n";
    index = 0;
    for (const auto& [page, hashes] : page_hashes) {
      src << "const std::string_view page" << index << "_hashes[] = {\n";
      for (const auto& h : hashes) src << "  " << cpp_string(h) << ",\n";
      src << "};\n";
      ++index;
    }
    src << "\nconst EmbeddedPageHashes page_hashes[] = {\n";
    index = 0;
    for (const auto& entry : page_hashes) {
      src << "  {" << cpp_string(entry.first) << ", page" << index << "_hashes},\n";
      ++index;
    }
    // Each array ends with one empty element so that none is ever empty; the spans leave it out.
    src << "  {}\n};\n\n}  // namespace\n\n"
           "const EmbeddedTable& embedded_table() {\n"
           "  static const EmbeddedTable table{\n"
           "      std::span<const EmbeddedFile>(files, std::size(files) - 1),\n"
           "      std::span<const std::string_view>(script_hashes, std::size(script_hashes) - 1),\n"
           "      std::span<const EmbeddedPageHashes>(page_hashes, std::size(page_hashes) - 1)};\n"
           "  return table;\n}\n\n}  // namespace qm::shell\n";

    // Written only when changed, so an unchanged page does not rebuild the program.
    const std::string text = src.str();
    const fs::path out = argv[2];
    std::error_code ec;
    if (fs::exists(out, ec) && read_file(out) == text) return 0;
    fs::create_directories(out.parent_path(), ec);
    std::ofstream f(out, std::ios::binary | std::ios::trunc);
    f << text;
    if (!f) throw std::runtime_error("cannot write " + out.string());
  } catch (const std::exception& e) {
    std::cerr << "qm-embed: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
