/*
 * Replaces a redacted page by a picture and works out the reasons written on it.
 * draw_redacted_page renders the page at the width target_pixel_width gives and blackens every
 * rectangle. encode_picture turns that into a JPEG, and burned_picture runs both. Separately,
 * reason_labels lays out each reason as an engine text object of `measure`, shrinks it to fit the
 * first rectangle, moves it to label_origin and reads back its matrix into a white PlacedStamp. A
 * reason that does not fit is skipped, while an engine failure fails the whole call.
 */
#include "produce/burn_in.h"

#include <cmath>
#include <optional>

#include "core/jpeg.h"
#include "core/text.h"
#include "pdf/page_render.h"
#include "produce/burn_geometry.h"
#include "produce/engine_text.h"
#include "produce/stamp_encoding.h"

namespace qm::produce {

namespace {

// All bits set: the white the reasons are written in.
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which gives code points.
// Example: "é" is two bytes and counts once.
std::size_t count_characters(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

// The text's width as the engine lays it out, or the estimate when it cannot say.
float label_width(const pdf::PageObject& label, float size, std::string_view text) {
  float left = 0, bottom = 0, right = 0, top = 0;
  // Only the horizontal extent of the engine's bounds is used.
  if (pdf::engine().FPDFPageObj_GetBounds(label.get(), &left, &bottom, &right, &top)) return right - left;
  return estimated_label_width(size, count_characters(text));
}

// A text object of `measure` (on no page) holding `text` in `font` at `size` points.
Result<pdf::PageObject> label_object(pdf::EngineDocument& measure, const std::u16string& units, pdf::FPDF_FONT font,
                                     float size) {
  const pdf::Engine& eng = pdf::engine();
  pdf::PageObject label(eng.FPDFPageObj_CreateTextObj(measure.handle(), font, size));
  if (!label) return fail(engine_failure_text());
  if (!eng.FPDFText_SetText(label.get(), reinterpret_cast<pdf::FPDF_WIDESTRING>(units.c_str()))) {
    return fail(engine_failure_text());
  }
  return label;
}

Result<std::optional<PlacedStamp>> reason_label(pdf::EngineDocument& measure, const StampFont& bold,
                                                const Redaction& redaction, float page_w, float page_h) {
  std::string_view text = trim_unicode(redaction.label);
  // An empty reason or a redaction without rectangles is not an error; that redaction simply gets
  // no label.
  if (text.empty() || redaction.rects.empty()) return std::optional<PlacedStamp>();
  const Rect& first = redaction.rects.front();
  std::optional<LabelStart> start = label_start(first, page_w, page_h);
  if (!start) return std::optional<PlacedStamp>();
  const std::u16string units = engine_text(text);
  float size = start->size;
  // The first object is laid out at the starting size so the engine can measure it.
  QM_TRY(label, label_object(measure, units, bold.handle, size));
  std::optional<float> fitted = fitted_label_size(size, start->usable_width, label_width(label, size, text));
  if (!fitted) return std::optional<PlacedStamp>();
  // The text was laid out at the starting size, so a fitted size needs a new object.
  // fitted_label_size returns `size` itself when the text fits, so this exact comparison holds.
  if (*fitted != size) {
    QM_TRY(smaller, label_object(measure, units, bold.handle, *fitted));
    label = std::move(smaller);
    size = *fitted;
  }
  const LabelOrigin origin = label_origin(first, page_w, page_h, size);
  // A rectangle at an infinite edge would put an unwritable number into the page's content.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return std::optional<PlacedStamp>();
  const pdf::Engine& eng = pdf::engine();
  // A pure translation to the origin; the matrix read back below carries it into the stamp.
  eng.FPDFPageObj_Transform(label.get(), 1.0, 0.0, 0.0, 1.0, static_cast<double>(origin.x),
                            static_cast<double>(origin.y));
  pdf::FS_MATRIX m{};
  if (!eng.FPDFPageObj_GetMatrix(label.get(), &m)) return fail(engine_failure_text());
  PlacedStamp placed;
  placed.font = bold.name;
  placed.size = size;
  placed.colour = kOpaqueWhite;
  placed.matrix = {m.a, m.b, m.c, m.d, m.e, m.f};
  // The UTF-16 units are turned into the codes the stamp writes in the bold font.
  placed.codes = win_ansi_codes(units);
  return std::optional<PlacedStamp>(std::move(placed));
}

}  // namespace

Result<DrawnPage> draw_redacted_page(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution) {
  DrawnPage drawn;
  {
    // The page is scoped to this block; only its size and rendered picture are kept.
    QM_TRY(page, pdf::load_page(source, index));
    drawn.width = page.width();
    drawn.height = page.height();
    QM_TRY(image, pdf::render_page_image(page, target_pixel_width(drawn.width, resolution)));
    drawn.image = std::move(image);
  }
  // The rendered picture's own size is used, since it can be smaller than the requested width
  // implies.
  const auto image_w = static_cast<std::uint32_t>(drawn.image.width);
  const auto image_h = static_cast<std::uint32_t>(drawn.image.height);
  for (const Redaction* redaction : redactions) {
    // Every rectangle of every redaction is painted; overlapping boxes simply blacken the same
    // bytes again.
    for (const Rect& rect : redaction->rects) paint_box(drawn.image, pixel_box(rect, image_w, image_h));
  }
  return drawn;
}

Result<BurnedPicture> encode_picture(const DrawnPage& drawn) {
  QM_TRY(jpeg, encode_jpeg(drawn.image, kBurnInJpegQuality));
  return BurnedPicture{drawn.width, drawn.height, drawn.image.width, drawn.image.height, std::move(jpeg)};
}

Result<BurnedPicture> burned_picture(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution) {
  QM_TRY(drawn, draw_redacted_page(source, index, redactions, resolution));
  return encode_picture(drawn);
}

PagePicture page_picture(const BurnedPicture& picture) {
  return PagePicture{picture.width, picture.height, picture.pixel_width, picture.pixel_height, picture.jpeg};
}

Result<std::vector<PlacedStamp>> reason_labels(pdf::EngineDocument& measure, const StampFont& bold,
                                               const std::vector<const Redaction*>& redactions, float width,
                                               float height) {
  std::vector<PlacedStamp> labels;
  for (const Redaction* redaction : redactions) {
    // One failing redaction fails the whole list, and one without a label adds nothing.
    QM_TRY(label, reason_label(measure, bold, *redaction, width, height));
    if (label) labels.push_back(std::move(*label));
  }
  return labels;
}

}  // namespace qm::produce
