#include "produce/stamp_writer.h"

#include "core/panic.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <map>

#include "produce/stamp_encoding.h"

namespace qm::produce {

namespace {

void append_number(std::string& out, float value) { out += engine_number_text(value); }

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

// Collects the written file. The library's own memory output copies all it holds on each write
// that outgrows it, which costs the square of the size on a file of many pictures.
class StringOutput : public Pipeline {
 public:
  explicit StringOutput(std::string& out) : Pipeline("stamped", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override { out_.append(reinterpret_cast<const char*>(data), len); }
  void finish() override {}

 private:
  std::string& out_;
};

// The objects every page's stamps share: one dictionary per standard font and the default
// graphics state.
class SharedObjects {
 public:
  explicit SharedObjects(QPDF& doc) : doc_(doc) {}

  QPDFObjectHandle font(const std::string& name) {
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
  QPDFObjectHandle default_state() {
    if (!state_.isInitialized()) {
      QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
      dict.replaceKey("/BM", QPDFObjectHandle::newName("/Normal"));
      dict.replaceKey("/CA", QPDFObjectHandle::newInteger(1));
      dict.replaceKey("/ca", QPDFObjectHandle::newInteger(1));
      state_ = doc_.makeIndirectObject(dict);
    }
    return state_;
  }

  // A fill of the given opacity, for a stamp whose colour is not opaque.
  QPDFObjectHandle fill_alpha(std::uint32_t alpha) {
    auto found = alphas_.find(alpha);
    if (found != alphas_.end()) return found->second;
    QPDFObjectHandle dict = QPDFObjectHandle::newDictionary();
    dict.replaceKey("/ca", QPDFObjectHandle::newReal(static_cast<double>(static_cast<float>(alpha) / 255.0f), 6));
    return alphas_[alpha] = doc_.makeIndirectObject(dict);
  }

 private:
  QPDF& doc_;
  std::map<std::string, QPDFObjectHandle> fonts_;
  QPDFObjectHandle state_;
  std::map<std::uint32_t, QPDFObjectHandle> alphas_;
};

// The name under which the page's resources of `kind` hold `object`: the one it already has,
// else a new one. The page gets its own copy of that resource dictionary, so that a page
// sharing it is not changed.
std::string resource_name(QPDFObjectHandle resources, const std::string& kind, const std::string& stem,
                          QPDFObjectHandle object) {
  QPDFObjectHandle dict = resources.getKey(kind);
  dict = dict.isDictionary() ? dict.shallowCopy() : QPDFObjectHandle::newDictionary();
  resources.replaceKey(kind, dict);
  for (const auto& [key, value] : dict.ditems()) {
    if (value.isIndirect() && value.getObjGen() == object.getObjGen()) return key;
  }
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

Result<std::string> write_page_stamps(const std::string& pdf, const std::vector<std::vector<PlacedStamp>>& stamps) {
  try {
    QPDF doc;
    doc.setSuppressWarnings(true);
    doc.processMemoryFile("produced", pdf.data(), pdf.size());
    std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(doc).getAllPages();
    if (pages.size() != stamps.size()) return fail("The produced document lost pages before its stamps were written.");
    SharedObjects shared(doc);
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (stamps[i].empty()) continue;
      QPDFObjectHandle resources = pages[i].getAttribute("/Resources", true);
      if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        pages[i].getObjectHandle().replaceKey("/Resources", resources);
      }
      std::vector<StampNames> names;
      for (const PlacedStamp& s : stamps[i]) {
        StampNames n;
        n.font = resource_name(resources, "/Font", "QMF", shared.font(s.font));
        const std::uint32_t alpha = s.colour >> 24;
        if (alpha != 0xFF) n.alpha = resource_name(resources, "/ExtGState", "QMG", shared.fill_alpha(alpha));
        names.push_back(std::move(n));
      }
      const std::string state_name = resource_name(resources, "/ExtGState", "QMG", shared.default_state());
      pages[i].addPageContents(QPDFObjectHandle::newStream(&doc, stamp_content(stamps[i], names, state_name)), false);
    }
    std::string out;
    out.reserve(pdf.size() + pdf.size() / 8);
    StringOutput output(out);
    QPDFWriter writer(doc);
    writer.setOutputPipeline(&output);
    // Streams are carried as the engine saved them; only the new ones are compressed.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(true);
    // The identifier follows from the content, so that the same production gives the same file.
    writer.setDeterministicID(true);
    writer.write();
    return out;
  } catch (const std::exception& e) {
    rethrow_panic(e);
    return fail(std::string("The stamps could not be written into the produced document: ") + e.what());
  }
}

}  // namespace qm::produce
