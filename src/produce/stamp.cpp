#include "produce/stamp.h"

#include <algorithm>
#include <cmath>

#include "pdf/engine_handle.h"
#include "produce/engine_text.h"
#include "produce/stamp_encoding.h"
#include "produce/stamp_geometry.h"

namespace qm::produce {

namespace {

// The horizontal extent of the unturned object at the origin, or the estimate.
float stamp_width(const pdf::PageObject& object, const StampParams& stamp) {
  pdf::FS_QUADPOINTSF quad{};
  if (!pdf::engine().FPDFPageObj_GetRotatedBounds(object.get(), &quad)) {
    return estimated_stamp_width(stamp.size, stamp.text.size());
  }
  const float lo = std::min({quad.x1, quad.x2, quad.x3, quad.x4});
  const float hi = std::max({quad.x1, quad.x2, quad.x3, quad.x4});
  return hi - lo;
}

}  // namespace

Result<PlacedStamp> place_stamp(pdf::EngineDocument& document, pdf::EnginePage& page, const StampFont& font,
                                const StampParams& stamp) {
  const pdf::Engine& eng = pdf::engine();
  // The engine's own text object measures the text and takes the turn and the move, so that
  // the matrix written is the one the engine would have written for it.
  pdf::PageObject object(eng.FPDFPageObj_CreateTextObj(document.handle(), font.handle, stamp.size));
  if (!object) return fail(engine_failure_text());
  const std::u16string units = engine_text(stamp.text);
  if (!eng.FPDFText_SetText(object.get(), reinterpret_cast<pdf::FPDF_WIDESTRING>(units.c_str()))) {
    return fail(engine_failure_text());
  }
  if (!eng.FPDFPageObj_SetFillColor(object.get(), stamp.colour & 0xFF, (stamp.colour >> 8) & 0xFF,
                                    (stamp.colour >> 16) & 0xFF, (stamp.colour >> 24) & 0xFF)) {
    return fail(engine_failure_text());
  }

  const float text_width = stamp_width(object, stamp);
  const float page_w = page.width();
  const float page_h = page.height();
  const StampPoint point = stamp_point(stamp.position, page_w, page_h, text_width, stamp.size, stamp.margin);

  // Through a device of 20 pixels per point, so that the engine applies the page's own box
  // and rotation to the point.
  double page_x = 0, page_y = 0;
  if (!eng.FPDF_DeviceToPage(page.handle(), 0, 0, device_extent(page_w), device_extent(page_h), 0,
                             device_coordinate(point.x), device_coordinate(point.y), &page_x, &page_y)) {
    return fail(engine_failure_text());
  }
  const float px = static_cast<float>(page_x);
  const float py = static_cast<float>(page_y);

  const float angle = rotation_angle(eng.FPDFPage_GetRotation(page.handle()));
  if (angle != 0.0f) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    eng.FPDFPageObj_Transform(object.get(), c, s, -s, c, 0.0, 0.0);
  }
  eng.FPDFPageObj_Transform(object.get(), 1.0, 0.0, 0.0, 1.0, px, py);
  pdf::FS_MATRIX m{};
  if (!eng.FPDFPageObj_GetMatrix(object.get(), &m)) return fail(engine_failure_text());

  PlacedStamp placed;
  placed.font = font.name;
  placed.size = stamp.size;
  placed.colour = stamp.colour;
  placed.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
  placed.codes = win_ansi_codes(units);
  return placed;
}

}  // namespace qm::produce
