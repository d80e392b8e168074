/*
 * Turns placed stamps into content-stream text and registers the names that text uses in each
 * page's resources. One StampResources serves one qpdf document: it creates each standard font
 * dictionary, the default state and each fill-opacity state once as indirect objects and caches
 * them, so every page refers to the same objects. content_for first names each stamp's font and
 * opacity on the page, then the default state; stamp_content writes one saved block per stamp with
 * those names, and add_to appends the result as a new stream.
 */
#include "produce/stamp_writer.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <map>

#include "produce/stamp_encoding.h"

namespace qm::produce {

namespace {

void append_number(std::string& out, float value) { out += engine_number_text(value); }

// Writes the low three bytes as red, green and blue fractions: colour 0x80FF0000 gives "0 0 1 rg",
// and the top byte, alpha, is left to a graphics state.
void append_colour(std::string& out, std::uint32_t colour, const char* op) {
  for (int shift : {0, 8, 16}) {
    append_number(out, static_cast<float>((colour >> shift) & 0xFF) / 255.0f);
    out += ' ';
  }
  out += op;
}

void append_hex(std::string& out, const std::string& codes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += '<';
  for (unsigned char c : codes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  out += '>';
}

// The name under which the page's resources of `kind` hold `object`: the one it already has,
// else a new one. The page gets its own copy of that resource dictionary, so that a page
// sharing it is not changed.
std::string resource_name(QPDFObjectHandle resources, const std::string& kind, const std::string& stem,
                          QPDFObjectHandle object) {
  // Each call puts a shallow copy of the page's dictionary of this kind, or a new one when it is
  // absent, in place before searching or extending it.
  QPDFObjectHandle dict = resources.getKey(kind);
  dict = dict.isDictionary() ? dict.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey(kind, dict);
  for (const auto& [key, value] : dict.ditems()) {
    // An entry already pointing at the same indirect object is reused, so two stamps in one font
    // share one name.
    if (value.isIndirect() && value.getObjGen() == object.getObjGen()) return key;
  }
  // Otherwise the first free key of the stem is taken: with /QMF1 in use, the font goes in as
  // /QMF2.
  for (int n = 1;; ++n) {
    std::string key = "/" + stem + std::to_string(n);
    if (!dict.hasKey(key)) {
      dict.replaceKey(key, object);
      return key;
    }
  }
}

}  // namespace

std::string stamp_content(const std::vector<PlacedStamp>& stamps, const std::vector<StampNames>& names,
                          const std::string& state_name) {
  std::string out;
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const PlacedStamp& s = stamps[i];
    // Each stamp starts from black colours, width 1, default caps and joins and the opaque normal
    // state, inside its own save, so nothing passes between the stamp and the page's drawing;
    // `names` needs an entry for every stamp.
    out += "q\n0 0 0 RG 0 0 0 rg 1 w 0 J 0 j\n" + state_name + " gs q ";
    if (!names[i].alpha.empty()) out += names[i].alpha + " gs ";
    append_colour(out, s.colour, "rg 0 0 0 RG BT ");
    for (float v : s.matrix) {
      append_number(out, v);
      out += ' ';
    }
    out += "Tm " + names[i].font + ' ';
    append_number(out, s.size);
    out += " Tf 0 Tr [";
    append_hex(out, s.codes);
    out += "] TJ ET Q\nQ\n";
  }
  return out;
}

QPDFObjectHandle StampResources::font(const std::string& name) {
  auto found = fonts_.find(name);
  if (found != fonts_.end()) return found->second;
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  dict.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
  dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1"));
  dict.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + name));
  dict.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
  return fonts_[name] = doc_.makeIndirectObject(dict);
}

// Opaque, normal blending: what the stamp's own graphics start from, whatever the page's
// content left behind.
QPDFObjectHandle StampResources::default_state() {
  if (!state_.isInitialized()) {
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/BM", QPDFObjectHandle::newName("/Normal"));
    dict.replaceKey("/CA", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/ca", QPDFObjectHandle::newInteger(1));
    state_ = doc_.makeIndirectObject(dict);
  }
  return state_;
}

QPDFObjectHandle StampResources::fill_alpha(std::uint32_t alpha) {
  auto found = alphas_.find(alpha);
  if (found != alphas_.end()) return found->second;
  QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
  // Stored with six decimals: alpha 128 gives 128/255 as 0.501961.
  dict.replaceKey("/ca", QPDFObjectHandle::newReal(static_cast<double>(static_cast<float>(alpha) / 255.0f), 6));
  return alphas_[alpha] = doc_.makeIndirectObject(dict);
}

std::string StampResources::content_for(QPDFPageObjectHelper& page, const std::vector<PlacedStamp>& stamps) {
  QPDFObjectHandle resources = page.getAttribute("/Resources", true);
  if (!resources.isDictionary()) {
    resources = QPDFObjectHandle::newDictionary();
    page.getObjectHandle().replaceKey("/Resources", resources);
  }
  std::vector<StampNames> names;
  for (const PlacedStamp& s : stamps) {
    StampNames n;
    n.font = resource_name(resources, "/Font", "QMF", font(s.font));
    const std::uint32_t alpha = s.colour >> 24;
    // Opaque stamps need no opacity state.
    if (alpha != 0xFF) n.alpha = resource_name(resources, "/ExtGState", "QMG", fill_alpha(alpha));
    names.push_back(std::move(n));
  }
  // Named after the stamps' states, so with no earlier QMG entries a translucent stamp's state is
  // /QMG1 and the default state is /QMG2.
  const std::string state_name = resource_name(resources, "/ExtGState", "QMG", default_state());
  return stamp_content(stamps, names, state_name);
}

void StampResources::add_to(QPDFPageObjectHelper& page, const std::vector<PlacedStamp>& stamps) {
  if (stamps.empty()) return;
  // false appends the stream after the page's existing content, so the stamps are drawn on top of
  // it.
  page.addPageContents(QPDFObjectHandle::newStream(&doc_, content_for(page, stamps)), false);
}

}  // namespace qm::produce
