#include "copy/inline_image_end.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "copy/content_scan.h"

namespace qm::copy {

namespace {

// Decoded bytes inflated while looking for the end of an inline image's Flate data.
constexpr std::size_t kInflateLimit = std::size_t{64} << 20;
constexpr long long kLargestSide = 1 << 20;

bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

std::string_view trimmed(std::string_view data) {
  while (!data.empty() && is_white(data.back())) data.remove_suffix(1);
  return data;
}

// What the engine passes over between its end of the data and the parser's: only words
// (no strings, arrays, dictionaries, names or comments, which may run on past the parser's
// end), none of them EI.
bool passed_over_alike(std::string_view rest) {
  if (rest.find("EI") != std::string_view::npos) return false;
  return rest.find_first_of("()<>[]{}/%") == std::string_view::npos;
}

// The entries of an inline image's dictionary, under their short or long names. A key given
// twice is read one way by one reader and another way by the other.
class InlineDict {
 public:
  explicit InlineDict(const std::vector<QPDFObjectHandle>& operands) : operands_(operands) {}

  // The value, or null; `twice` is set when the key is given more than once.
  QPDFObjectHandle get(const char* short_key, const char* long_key) {
    QPDFObjectHandle found = QPDFObjectHandle::newNull();
    int count = 0;
    for (std::size_t i = 0; i + 1 < operands_.size(); i += 2) {
      QPDFObjectHandle key = operands_[i];
      if (key.isNameAndEquals(short_key) || key.isNameAndEquals(long_key)) {
        found = operands_[i + 1];
        ++count;
      }
    }
    twice = twice || count > 1;
    return found;
  }
  long long integer(const char* short_key, const char* long_key) {
    QPDFObjectHandle v = get(short_key, long_key);
    return v.isInteger() ? v.getIntValue() : -1;
  }

  bool twice = false;

 private:
  const std::vector<QPDFObjectHandle>& operands_;
};

// Colour components of an inline image's colour space; 0 when it cannot be told.
int components(QPDFObjectHandle space, QPDFObjectHandle resources, int depth) {
  if (depth > 4) return 0;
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

// The bytes the engine takes the image to hold: rows of bits per component x components x
// width, each rounded up to whole bytes, times the height. Without a colour space the engine
// reads one component of one bit, whatever the image says. 0 when it cannot be told, or when
// the engine reads no image at all (and so passes over its data as content). Filtered data
// ends where its filter says, and needs only that there is an image: a colour space whose
// components cannot be told counts as one.
long long stated_size(InlineDict& dict, QPDFObjectHandle resources, bool filtered) {
  const long long width = dict.integer("/W", "/Width");
  const long long height = dict.integer("/H", "/Height");
  QPDFObjectHandle space = dict.get("/CS", "/ColorSpace");
  long long bits = 1, count = 1;
  if (!space.isNull()) {
    bits = dict.integer("/BPC", "/BitsPerComponent");
    count = components(space, resources, 0);
    if (filtered && count <= 0) count = 1;
  }
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return 0;
  if (bits <= 0 || bits > 16 || count <= 0) return 0;
  return (bits * count * width + 7) / 8 * height;
}

bool unfiltered_alike(std::string_view data, long long size) {
  if (static_cast<unsigned long long>(size) > data.size()) return false;
  return passed_over_alike(data.substr(static_cast<std::size_t>(size)));
}

// Run-length data ends at its end-of-data byte, whatever the image's size.
bool run_length_alike(std::string_view data) {
  std::size_t at = 0;
  while (at < data.size()) {
    const auto length = static_cast<unsigned char>(data[at]);
    if (length == 128) return passed_over_alike(data.substr(at + 1));
    at += length < 128 ? length + 2u : 2u;
  }
  return false;
}

// LZW data ends at its end-of-data code, read with the code widths of the table it builds
// (one code early, unless the parameters say otherwise). Codes the table does not hold yet,
// or a table that fills, are read otherwise by other decoders.
bool lzw_alike(std::string_view data, QPDFObjectHandle parameters) {
  int early = 1;
  if (parameters.isDictionary() && parameters.hasKey("/EarlyChange")) {
    QPDFObjectHandle v = parameters.getKey("/EarlyChange");
    if (!v.isInteger() || (v.getIntValue() != 0 && v.getIntValue() != 1)) return false;
    early = static_cast<int>(v.getIntValue());
  }
  constexpr int kClear = 256, kEnd = 257, kFirst = 258, kTableSize = 4096;
  const std::size_t bits = data.size() * 8;
  std::size_t at = 0;  // in bits
  int next = kFirst;
  bool previous = false;
  for (;;) {
    const int n = next + early;
    const int width = n >= 2048 ? 12 : n >= 1024 ? 11 : n >= 512 ? 10 : 9;
    if (at + static_cast<std::size_t>(width) > bits) return false;
    int code = 0;
    for (int i = 0; i < width; ++i, ++at) {
      code = code << 1 | ((static_cast<unsigned char>(data[at / 8]) >> (7 - at % 8)) & 1);
    }
    if (code == kEnd) return passed_over_alike(data.substr((at + 7) / 8));
    if (code == kClear) {
      next = kFirst;
      previous = false;
      continue;
    }
    if (code > (previous ? next : 255)) return false;
    if (previous) {
      if (next == kTableSize) return false;
      ++next;
    }
    previous = true;
  }
}

// The characters of ASCII base-85 data besides its end.
constexpr std::string_view kBase85 =
    "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuz";

// Text data ends at its end marker; a character its decoder does not read might end it
// sooner, so every character before the marker is one of `digits` or white space.
bool text_ends_at(std::string_view body, std::string_view end, std::string_view digits) {
  if (body.size() < end.size() || body.substr(body.size() - end.size()) != end) return false;
  for (char c : body.substr(0, body.size() - end.size())) {
    if (!is_white(c) && digits.find(c) == std::string_view::npos) return false;
  }
  return true;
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

bool inline_image_reads_alike(const std::vector<QPDFObjectHandle>& operands, const std::string& data,
                              QPDFObjectHandle resources) {
  InlineDict dict(operands);
  QPDFObjectHandle filter = dict.get("/F", "/Filter");
  QPDFObjectHandle parameters = dict.get("/DP", "/DecodeParms");
  if (filter.isArray()) {
    filter = filter.getArrayNItems() > 0 ? filter.getArrayItem(0) : QPDFObjectHandle::newNull();
    parameters = parameters.isArray() && parameters.getArrayNItems() > 0 ? parameters.getArrayItem(0)
                                                                         : QPDFObjectHandle::newNull();
  }
  const long long size = stated_size(dict, resources, !filter.isNull());
  if (dict.twice || size <= 0) return false;
  if (filter.isNull()) return unfiltered_alike(data, size);
  if (!filter.isName()) return false;
  const std::string name = filter.getName();
  const std::string_view body = trimmed(data);
  if (name == "/RL" || name == "/RunLengthDecode") return run_length_alike(data);
  if (name == "/LZW" || name == "/LZWDecode") return lzw_alike(data, parameters);
  if (name == "/Fl" || name == "/FlateDecode") return inflate_ends_at(body);
  if (name == "/AHx" || name == "/ASCIIHexDecode") return text_ends_at(body, ">", "0123456789abcdefABCDEF");
  if (name == "/A85" || name == "/ASCII85Decode") return text_ends_at(body, "~>", kBase85);
  // JPEG, CCITT and JBIG2 data, and any other filter's, end where only the engine's decoder of
  // it can tell: it may stop anywhere in it, or read on past the parser's end (as it does
  // past whole JPEG data).
  return false;
}

}  // namespace qm::copy
