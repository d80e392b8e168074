#include "copy/inline_image_end.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "copy/content_scan.h"

namespace qm::copy {

namespace {

// Decoded bytes inflated while looking for the end of an inline image's Flate data.
constexpr std::size_t kInflateLimit = std::size_t{64} << 20;

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

std::string_view trimmed(std::string_view data) {
  while (!data.empty() && is_white(data.back())) data.remove_suffix(1);
  return data;
}

QPDFObjectHandle value_of(const std::vector<QPDFObjectHandle>& dict, const char* short_key, const char* long_key) {
  for (std::size_t i = 0; i + 1 < dict.size(); i += 2) {
    QPDFObjectHandle key = dict[i];
    if (key.isNameAndEquals(short_key) || key.isNameAndEquals(long_key)) return dict[i + 1];
  }
  return QPDFObjectHandle::newNull();
}

// Colour components of an inline image's colour space; 0 when it cannot be told.
int components(QPDFObjectHandle space, QPDFObjectHandle resources, int depth) {
  if (depth > 4) return 0;
  if (space.isNull()) return 1;
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/G" || name == "/DeviceGray" || name == "/CalGray") return 1;
    if (name == "/RGB" || name == "/DeviceRGB" || name == "/CalRGB" || name == "/Lab") return 3;
    if (name == "/CMYK" || name == "/DeviceCMYK") return 4;
    if (!resources.isDictionary()) return 0;
    QPDFObjectHandle spaces = resources.getKey("/ColorSpace");
    if (!spaces.isDictionary() || !spaces.hasKey(name)) return 0;
    return components(spaces.getKey(name), resources, depth + 1);
  }
  if (!space.isArray() || space.getArrayNItems() < 1 || !space.getArrayItem(0).isName()) return 0;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/I" || family == "/Indexed" || family == "/Separation") return 1;
  if (family == "/CalGray") return 1;
  if (family == "/CalRGB" || family == "/Lab") return 3;
  if (family == "/ICCBased" && space.getArrayNItems() > 1) {
    QPDFObjectHandle profile = space.getArrayItem(1);
    QPDFObjectHandle n = profile.isStream() ? profile.getDict().getKey("/N") : QPDFObjectHandle::newNull();
    return n.isInteger() && n.getIntValue() > 0 && n.getIntValue() <= 32 ? static_cast<int>(n.getIntValue()) : 0;
  }
  if (family == "/DeviceN" && space.getArrayNItems() > 1 && space.getArrayItem(1).isArray()) {
    const int count = space.getArrayItem(1).getArrayNItems();
    return count > 0 && count <= 32 ? count : 0;
  }
  return 0;
}

bool unfiltered_alike(const std::vector<QPDFObjectHandle>& dict, std::string_view data, QPDFObjectHandle resources) {
  auto integer = [&](const char* s, const char* l) -> long long {
    QPDFObjectHandle v = value_of(dict, s, l);
    return v.isInteger() ? v.getIntValue() : -1;
  };
  const long long width = integer("/W", "/Width");
  const long long height = integer("/H", "/Height");
  QPDFObjectHandle mask = value_of(dict, "/IM", "/ImageMask");
  const bool stencil = mask.isBool() && mask.getBoolValue();
  const long long bits = stencil ? 1 : integer("/BPC", "/BitsPerComponent");
  const int count = stencil ? 1 : components(value_of(dict, "/CS", "/ColorSpace"), resources, 0);
  if (width <= 0 || height <= 0 || bits <= 0 || bits > 16 || count <= 0) return false;
  if (width > (1 << 20) || height > (1 << 20)) return false;
  const long long row = (bits * count * width + 7) / 8;
  const long long size = row * height;
  if (size < 0 || static_cast<unsigned long long>(size) > data.size()) return false;
  return trimmed(data.substr(static_cast<std::size_t>(size))).empty();
}

bool inflate_ends_at(std::string_view data) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  unsigned char sink[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  std::size_t produced = 0;
  while (status == Z_OK && produced < kInflateLimit) {
    z.next_out = sink;
    z.avail_out = sizeof sink;
    status = inflate(&z, Z_NO_FLUSH);
    produced += sizeof sink - z.avail_out;
    if (status == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  const std::size_t used = data.size() - z.avail_in;
  inflateEnd(&z);
  return status == Z_STREAM_END && trimmed(data.substr(used)).empty();
}

}  // namespace

bool inline_image_reads_alike(const std::vector<QPDFObjectHandle>& dict, const std::string& data,
                              QPDFObjectHandle resources) {
  QPDFObjectHandle filter = value_of(dict, "/F", "/Filter");
  if (filter.isArray()) filter = filter.getArrayNItems() > 0 ? filter.getArrayItem(0) : QPDFObjectHandle::newNull();
  if (filter.isNull()) return unfiltered_alike(dict, data, resources);
  if (!filter.isName()) return false;
  const std::string name = filter.getName();
  const std::string_view body = trimmed(data);
  if (name == "/DCT" || name == "/DCTDecode") {
    return body.size() >= 2 && static_cast<unsigned char>(body[body.size() - 2]) == 0xFF &&
           static_cast<unsigned char>(body.back()) == 0xD9;
  }
  if (name == "/Fl" || name == "/FlateDecode") return inflate_ends_at(body);
  if (name == "/AHx" || name == "/ASCIIHexDecode") return body.find('>') == body.size() - 1;
  if (name == "/A85" || name == "/ASCII85Decode") return body.size() >= 2 && body.find("~>") == body.size() - 2;
  // Other filters: only data in which no other end could be found.
  return data.find("EI") == std::string::npos;
}

}  // namespace qm::copy
