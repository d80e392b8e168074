#include "copy/hidden_images.h"

#include <qpdf/Buffer.hh>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "core/panic.h"

namespace qm::copy {

namespace {

std::size_t digest(const std::string& prefix, const std::shared_ptr<Buffer>& buffer) {
  std::string bytes = prefix;
  if (buffer && buffer->getSize() > 0)
    bytes.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
  // Never 0, which stands for data that cannot be decoded.
  return std::hash<std::string>{}(bytes) | 1;
}

}  // namespace

bool HiddenImages::data_of(const QPDFObjGen& id, Data& out) {
  if (auto it = data_.find(id); it != data_.end()) {
    out = it->second.second;
    return it->second.first;
  }
  Data data;
  QPDFObjectHandle object = source_.getObjectByObjGen(id);
  const bool image = object.isStream() && object.getDict().getKey("/Subtype").isNameAndEquals("/Image");
  if (image) {
    QPDFObjectHandle dict = object.getDict();
    data.raw = digest(dict.getKey("/Filter").unparse() + "|" + dict.getKey("/DecodeParms").unparse() + "|",
                      object.getRawStreamData());
    try {
      data.decoded = digest("", object.getStreamData(qpdf_dl_generalized));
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

void HiddenImages::add_redacted(const PageDrawing& drawing, const std::vector<Box>& boxes, const Box& visible) {
  for (const Draw& d : drawing.draws) {
    if (!d.placed) continue;
    Data data;
    if (!data_of(d.id, data)) continue;
    Matrix back;
    if (!d.known || !d.to_page.inverse(back)) {
      hidden_.push_back({data, false, {}});
      continue;
    }
    const Box seen = d.extent.intersected(d.clip).intersected(visible);
    for (const Box& b : boxes) {
      if (seen.empty() || !seen.touches(b)) continue;
      hidden_.push_back({data, true, back.map(b.intersected(seen))});
    }
  }
}

bool HiddenImages::carried_outside(const PageDrawing& drawing, const Box& visible) {
  if (hidden_.empty() && !unreadable_) return false;
  for (const Draw& d : drawing.draws) {
    // Drawn whole inside the visible box: nothing of it lies outside.
    if (d.placed && d.known && d.extent.within(visible)) continue;
    Data data;
    if (!data_of(d.id, data)) continue;
    if (unreadable_) return true;
    for (const Hidden& h : hidden_) {
      const bool same = h.data.raw == data.raw || (h.data.decoded != 0 && h.data.decoded == data.decoded);
      if (!same) continue;
      if (!d.placed || !d.known || !h.known || !d.to_page.map(h.part).within(visible)) return true;
    }
  }
  return false;
}

}  // namespace qm::copy
