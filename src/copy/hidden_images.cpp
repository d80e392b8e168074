/*
 * Identifies image data by hashing its stored bytes together with normalised filter names, and its
 * decoded bytes. For each redacted page it records which part of each image a box hid, in the
 * image's own space. For pages that may be copied it reports whether an image with matching data
 * draws a hidden part outside the visible box, or where that cannot be told. The answers rest on
 * add_redacted having been called first for the redacted pages. Two caches, one by object and one
 * by inline digest, keep each image from being decoded more than once.
 */
#include "copy/hidden_images.h"

#include <qpdf/Buffer.hh>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/panic.h"

namespace qm::copy {

namespace {

// These are PDF's white-space bytes, NUL included.
bool is_white(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// An inline image's data as written runs on to EI; the white space before EI is no data.
std::string_view trimmed(std::string_view bytes) {
  while (!bytes.empty() && is_white(bytes.back())) bytes.remove_suffix(1);
  return bytes;
}

std::string_view text_of(const std::shared_ptr<Buffer>& buffer) {
  // A missing or empty buffer reads as no bytes.
  if (!buffer || buffer->getSize() == 0) return {};
  return std::string_view(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::size_t digest(const std::string& prefix, std::string_view bytes) {
  // The filter text is hashed together with the bytes, so the same bytes stored under different
  // filters give different raw digests.
  std::string all = prefix;
  all.append(trimmed(bytes));
  // Never 0, which stands for data that cannot be decoded.
  return std::hash<std::string>{}(all) | 1;
}

// Filter names as an image XObject writes them, a single filter never in an array.
QPDFObjectHandle full_filter(QPDFObjectHandle filter) {
  // Inline images may write abbreviated filter names. Spelling them out, /Fl as /FlateDecode for
  // example, lets inline images and XObjects compare alike.
  static const std::map<std::string, std::string> names = {
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"}, {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"}};
  if (filter.isArray()) {
    // A one-item array is unwrapped, so [/Fl] and /FlateDecode give the same text.
    if (filter.getArrayNItems() == 1) return full_filter(filter.getArrayItem(0));
    std::vector<QPDFObjectHandle> items;
    for (QPDFObjectHandle item : filter.aitems()) items.push_back(full_filter(item));
    return QPDFObjectHandle::newArray(items);
  }
  if (filter.isName()) {
    auto it = names.find(filter.getName());
    return it == names.end() ? filter : QPDFObjectHandle::newName(it->second);
  }
  // An absent filter becomes null, so unparse always has a value to print.
  return filter.isInitialized() ? filter : QPDFObjectHandle::newNull();
}

QPDFObjectHandle single(QPDFObjectHandle parms) {
  return parms.isArray() && parms.getArrayNItems() == 1 ? parms.getArrayItem(0) : parms;
}

std::string filters_text(QPDFObjectHandle filter, QPDFObjectHandle parms) {
  // The separators keep the filter text and the parameter text from running into each other.
  return full_filter(filter).unparse() + "|" + single(parms).unparse() + "|";
}

QPDFObjectHandle value_of(const std::vector<QPDFObjectHandle>& dict, const char* short_key, const char* long_key) {
  // The dictionary is a flat list of key and value pairs. A missing key gives null.
  for (std::size_t i = 0; i + 1 < dict.size(); i += 2) {
    QPDFObjectHandle key = dict[i];  // qpdf's readers are not const
    if (key.isNameAndEquals(short_key) || key.isNameAndEquals(long_key)) return dict[i + 1];
  }
  return QPDFObjectHandle::newNull();
}

// The same place as a Draw gives it.
Draw placed_as(const InlineImage& image) {
  Draw d;
  d.id = image.in;
  d.placed = image.placed;
  d.known = image.known;
  d.extent = image.extent;
  d.clip = image.clip;
  d.to_page = image.to_page;
  return d;
}

}  // namespace

HiddenImages::HiddenImages(QPDF& source) : source_(source) {
  // The empty scratch document only hosts the temporary streams used to decode inline images.
  scratch_.setSuppressWarnings(true);
  scratch_.emptyPDF();
}

bool HiddenImages::data_of(const QPDFObjGen& id, Data& out) {
  // Objects that are not images are cached too, as false, so they are not looked up again.
  if (auto it = data_.find(id); it != data_.end()) {
    out = it->second.second;
    return it->second.first;
  }
  Data data;
  QPDFObjectHandle object = source_.getObjectByObjGen(id);
  const bool image = object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image");
  if (image) {
    QPDFObjectHandle dict = object.getDict();
    data.raw =
        digest(filters_text(dict.getKey("/Filter"), dict.getKey("/DecodeParms")), text_of(object.getRawStreamData()));
    try {
      // Panic is rethrown, so only qpdf's own exceptions count as undecodable. They leave decoded
      // at 0.
      data.decoded = digest("", text_of(object.getStreamData(qpdf_dl_generalized)));
    } catch (const Panic&) {
      throw;
    } catch (const std::exception&) {
      // Filters qpdf does not undo (pictures stored as JPEG): the stored bytes compare.
    }
  }
  data_[id] = {image, data};
  out = data;
  return image;
}

HiddenImages::Data HiddenImages::inline_data(const InlineImage& image) {
  QPDFObjectHandle filter = full_filter(value_of(image.dict, "/F", "/Filter"));
  QPDFObjectHandle parms = single(value_of(image.dict, "/DP", "/DecodeParms"));
  QPDFObjectHandle value = image.image;  // qpdf's readers are not const
  // A value that is not an inline image gives no bytes.
  const std::string written = value.isInlineImage() ? value.getInlineImageValue() : std::string();
  const std::string_view body = trimmed(written);
  const std::size_t key = digest(filters_text(filter, parms), body);
  // Inline images written identically, filters included, share one cache entry.
  if (auto it = inline_data_.find(key); it != inline_data_.end()) return it->second;
  Data data;
  data.raw = key;
  if (filter.isNull()) {
    // Unfiltered data is its own decoded form. It is hashed without the filter prefix so that it
    // can match decoded data from elsewhere.
    data.decoded = digest("", body);
  } else {
    try {
      QPDFObjectHandle stream = QPDFObjectHandle::newStream(&scratch_);
      // The written bytes are decoded by placing them in a scratch stream with their filters.
      stream.replaceStreamData(std::string(body), filter, parms);
      data.decoded = digest("", text_of(stream.getStreamData(qpdf_dl_generalized)));
    } catch (const Panic&) {
      throw;
    } catch (const std::exception&) {
      // As for an image XObject: the stored bytes compare.
    }
  }
  inline_data_[key] = data;
  return data;
}

void HiddenImages::hide(const Data& data, const Draw& d, const std::vector<Box>& boxes, const Box& visible,
                        QPDFObjGen in) {
  if (!d.placed) return;
  Matrix back;
  // An unknown placement, or a matrix that cannot be inverted, records a hidden part with no
  // place. carried() then matches it wherever a copy draws it.
  if (!d.known || !d.to_page.inverse(back)) {
    hidden_.push_back({data, false, {}, in});
    return;
  }
  // Only the part that is drawn, clipped and visible counts. Each box touching it adds its
  // overlap, mapped back into the image's own space.
  const Box seen = d.extent.intersected(d.clip).intersected(visible);
  for (const Box& b : boxes) {
    if (seen.empty() || !seen.touches(b)) continue;
    hidden_.push_back({data, true, back.map(b.intersected(seen)), in});
  }
}

void HiddenImages::add_redacted(const PageDrawing& drawing, const std::vector<Box>& boxes, const Box& visible) {
  for (const Draw& d : drawing.draws) {
    Data data;
    // Image XObjects are recorded with no holding stream. Only inline images carry the stream they
    // sit in.
    if (d.placed && data_of(d.id, data)) hide(data, d, boxes, visible, QPDFObjGen());
  }
  for (const InlineImage& image : drawing.inline_images) {
    if (image.placed) hide(inline_data(image), placed_as(image), boxes, visible, image.in);
  }
}

bool HiddenImages::carried(const Data& data, const Draw& d, const Box& visible, QPDFObjGen in) const {
  // An unreadable redacted page may have hidden any image, so every image counts as carried.
  if (unreadable_) return true;
  for (const Hidden& h : hidden_) {
    if (in.isIndirect() && h.in == in) continue;
    const bool same = h.data.raw == data.raw || (h.data.decoded != 0 && h.data.decoded == data.decoded);
    if (!same) continue;
    // It counts as carried when either placement is unknown, or when the hidden part, drawn
    // through the copy's matrix, does not fall entirely within the visible box.
    if (!d.placed || !d.known || !h.known || !d.to_page.map(h.part).within(visible)) return true;
  }
  return false;
}

bool HiddenImages::carried_outside(const PageDrawing& drawing, const Box& visible) {
  // With nothing hidden and no unreadable page, no page can carry anything.
  if (hidden_.empty() && !unreadable_) return false;
  for (const Draw& d : drawing.draws) {
    // Drawn whole inside the visible box: nothing of it lies outside.
    if (d.placed && d.known && d.extent.within(visible)) continue;
    Data data;
    // data_of returns false for a drawn object that is not an image, so it is skipped.
    if (data_of(d.id, data) && carried(data, d, visible, QPDFObjGen())) return true;
  }
  for (const InlineImage& image : drawing.inline_images) {
    const Draw d = placed_as(image);
    // This skips an inline image drawn wholly inside the visible box, for the same reason as an
    // XObject.
    if (d.placed && d.known && d.extent.within(visible)) continue;
    if (carried(inline_data(image), d, visible, image.in)) return true;
  }
  return false;
}

}  // namespace qm::copy
