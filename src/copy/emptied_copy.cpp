/*
 * Builds a copy of a document in which chosen indirect streams draw nothing. The quick path
 * appends an incremental update to the source: each stream is rewritten under its own number and
 * generation with no data, followed by a classic xref table and a trailer whose /Prev points at
 * the source's last table. When that last section is not an "xref" table, or the trailer lacks an
 * indirect /Root or an integer /Size, qpdf reads the source and writes it out whole with the same
 * streams emptied. `appended` tells the caller which kind of bytes it got.
 */
#include "copy/emptied_copy.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

namespace qm::copy {

namespace {

// The offset after the last "startxref", or none.
std::optional<long long> last_xref(const std::string& source) {
  // rfind takes the last "startxref", the one a reader follows first; 9 is the keyword's length.
  const std::size_t at = source.rfind("startxref");
  if (at == std::string::npos) return std::nullopt;
  std::size_t i = at + 9;
  while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
  long long value = 0;
  bool any = false;
  // The cap stops value * 10 from overflowing long long; the loop ends at the first non-digit.
  for (; i < source.size() && std::isdigit(static_cast<unsigned char>(source[i])) && value < (1LL << 50); ++i) {
    value = value * 10 + (source[i] - '0');
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

// An image becomes an empty form. Any other stream keeps its own keys except those for filtered or
// external data, so its zero-length body is read as it is written.
std::string empty_dictionary_text(QPDFObjectHandle stream) {
  QPDFObjectHandle dict = stream.getDict();
  if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
    return "<< /Type /XObject /Subtype /Form /BBox [0 0 0 0] /Length 0 >>";
  }
  QPDFObjectHandle copy = dict.shallowCopy();
  for (const char* key : {"/Filter", "/DecodeParms", "/Length", "/DL", "/F", "/FFilter", "/FDecodeParms"}) {
    copy.removeKey(key);
  }
  copy.replaceKey("/Length", QPDFObjectHandle::newInteger(0));
  return copy.unparse();
}

// The same through qpdf's writer, for sources whose last cross-reference section is no table.
std::string rewritten(const std::string& source, const std::set<QPDFObjGen>& objects) {
  QPDF copy;
  copy.setSuppressWarnings(true);
  copy.processMemoryFile("emptied", source.data(), source.size());
  for (const QPDFObjGen& id : objects) {
    QPDFObjectHandle object = copy.getObject(id);
    if (!object.isStream() || !object.isIndirect()) continue;
    if (object.getDict().getKey("/Subtype").isNameAndEquals("/Image")) {
      object.replaceDict(QPDFObjectHandle::parse("<< /Type /XObject /Subtype /Form /BBox [0 0 0 0] >>"));
    }
    // Null filter and decode parameters make qpdf write the empty data unfiltered.
    object.replaceStreamData("", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
  }
  QPDFWriter writer(copy);
  writer.setOutputMemory();
  // An identifier from the content, never the time (qpdf cannot make one for encrypted output).
  writer.setDeterministicID(!copy.isEncrypted());
  writer.write();
  std::shared_ptr<Buffer> bytes = writer.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

}  // namespace

bool can_empty(QPDFObjectHandle object) { return object.isStream() && object.isIndirect(); }

Emptied emptied_copy(const std::string& source, QPDF& parsed, const std::set<QPDFObjGen>& objects) {
  const std::optional<long long> previous = last_xref(source);
  QPDFObjectHandle trailer = parsed.getTrailer();
  QPDFObjectHandle root = trailer.getKey("/Root");
  QPDFObjectHandle size = trailer.getKey("/Size");
  // The offset is clamped to the source's size so that compare cannot throw for an offset past the
  // end.
  if (!previous || !root.isIndirect() || !size.isInteger() ||
      source.compare(static_cast<std::size_t>(std::min<long long>(*previous, source.size())), 4, "xref") != 0) {
    return {rewritten(source, objects), false};
  }

  // Offsets count from the start of the source, which the update follows.
  std::string out = "\n";
  struct Entry {
    QPDFObjGen id;
    std::size_t offset;
  };
  std::vector<Entry> entries;
  for (const QPDFObjGen& id : objects) {
    QPDFObjectHandle object = parsed.getObject(id);
    if (!can_empty(object)) continue;
    // Offsets count the leading line feed: for a 1000-byte source, the first object starts at
    // 1001.
    entries.push_back({id, source.size() + out.size()});
    out += std::to_string(id.getObj()) + " " + std::to_string(id.getGen()) + " obj\n";
    out += empty_dictionary_text(object);
    out += "\nstream\n\nendstream\nendobj\n";
  }
  const std::size_t xref = source.size() + out.size();
  // Object 0 gets the usual free entry. Each entry line is 20 bytes, for example "0000001001 00000
  // n\r\n".
  out += "xref\n0 1\n0000000000 65535 f\r\n";
  char line[32];
  for (const Entry& e : entries) {
    // Each object gets its own one-entry subsection, so the numbers need not be consecutive.
    out += std::to_string(e.id.getObj()) + " 1\n";
    std::snprintf(line, sizeof line, "%010zu %05d n\r\n", e.offset, e.id.getGen());
    out += line;
  }
  // /Size and /Root stay as they were, since only objects already in the source are replaced.
  // /Prev sends a reader to the source's table for every other object.
  out += "trailer\n<< /Size " + std::to_string(size.getIntValue()) + " /Root " + root.unparse() + " /Prev " +
         std::to_string(*previous);
  QPDFObjectHandle id = trailer.getKey("/ID");
  if (id.isArray()) out += " /ID " + id.unparse();
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return {std::move(out), true};
}

}  // namespace qm::copy
