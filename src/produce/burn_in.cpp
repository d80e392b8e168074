#include "produce/burn_in.h"

#include <cmath>
#include <cstring>

#include "core/jpeg.h"
#include "core/text.h"
#include "pdf/page_render.h"
#include "produce/burn_geometry.h"
#include "produce/engine_text.h"

namespace qm::produce {

namespace {

// The engine reads the JPEG through a block reader; it copies the bytes while loading.
struct MemoryFile {
  const std::string* bytes;

  static int read(void* param, unsigned long position, unsigned char* buf, unsigned long size) {
    const std::string& data = *static_cast<const MemoryFile*>(param)->bytes;
    if (position > data.size() || size > data.size() - position) return 0;
    std::memcpy(buf, data.data() + position, size);
    return 1;
  }
};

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
  if (pdf::engine().FPDFPageObj_GetBounds(label.get(), &left, &bottom, &right, &top)) return right - left;
  return estimated_label_width(size, count_characters(text));
}

Result<void> place_label(pdf::EngineDocument& output, pdf::EnginePage& page, const Redaction& redaction, float page_w,
                         float page_h, pdf::FPDF_FONT bold_font) {
  std::string_view text = trim_unicode(redaction.label);
  if (text.empty() || redaction.rects.empty()) return {};
  const Rect& first = redaction.rects.front();
  std::optional<LabelStart> start = label_start(first, page_w, page_h);
  if (!start) return {};
  float size = start->size;
  QM_TRY(label, redaction_label_object(output, text, bold_font, size));
  std::optional<float> fitted = fitted_label_size(size, start->usable_width, label_width(label, size, text));
  if (!fitted) return {};
  if (*fitted != size) {
    QM_TRY(smaller, redaction_label_object(output, text, bold_font, *fitted));
    label = std::move(smaller);
    size = *fitted;
  }
  const LabelOrigin origin = label_origin(first, page_w, page_h, size);
  // A rectangle at an infinite edge would put an unwritable number into the page's content.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return {};
  const pdf::Engine& eng = pdf::engine();
  if (!eng.FPDFPageObj_SetFillColor(label.get(), 255u, 255u, 255u, 255u)) return fail(engine_failure_text());
  eng.FPDFPageObj_Transform(label.get(), 1.0, 0.0, 0.0, 1.0, static_cast<double>(origin.x),
                            static_cast<double>(origin.y));
  page.insert_object(label.release());
  return {};
}

}  // namespace

Result<pdf::PageObject> redaction_label_object(pdf::EngineDocument& output, std::string_view text, pdf::FPDF_FONT font,
                                               float size) {
  const pdf::Engine& eng = pdf::engine();
  pdf::PageObject label(eng.FPDFPageObj_CreateTextObj(output.handle(), font, size));
  if (!label) return fail(engine_failure_text());
  const std::u16string units = engine_text(text);
  if (!eng.FPDFText_SetText(label.get(), reinterpret_cast<pdf::FPDF_WIDESTRING>(units.c_str()))) {
    return fail(engine_failure_text());
  }
  return label;
}

Result<DrawnPage> draw_redacted_page(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution) {
  DrawnPage drawn;
  {
    QM_TRY(page, pdf::load_page(source, index));
    drawn.width = page.width();
    drawn.height = page.height();
    QM_TRY(image, pdf::render_page_image(page, target_pixel_width(drawn.width, resolution)));
    drawn.image = std::move(image);
  }
  const auto image_w = static_cast<std::uint32_t>(drawn.image.width);
  const auto image_h = static_cast<std::uint32_t>(drawn.image.height);
  for (const Redaction* redaction : redactions) {
    for (const Rect& rect : redaction->rects) paint_box(drawn.image, pixel_box(rect, image_w, image_h));
  }
  return drawn;
}

Result<BurnedPicture> encode_picture(const DrawnPage& drawn) {
  QM_TRY(jpeg, encode_jpeg(drawn.image, kBurnInJpegQuality));
  return BurnedPicture{drawn.width, drawn.height, std::move(jpeg)};
}

Result<BurnedPicture> burned_picture(pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution) {
  QM_TRY(drawn, draw_redacted_page(source, index, redactions, resolution));
  return encode_picture(drawn);
}

Result<pdf::EnginePage> place_burned_page(pdf::EngineDocument& output, const BurnedPicture& picture,
                                          const std::vector<const Redaction*>& redactions, pdf::FPDF_FONT bold_font,
                                          int at) {
  const pdf::Engine& eng = pdf::engine();
  QM_TRY(page, output.insert_page(at < 0 ? output.page_count() : at, picture.width, picture.height));

  pdf::PageObject image(eng.FPDFPageObj_NewImageObj(output.handle()));
  if (!image) return fail(engine_failure_text());
  MemoryFile file{&picture.jpeg};
  pdf::FPDF_FILEACCESS access{static_cast<unsigned long>(picture.jpeg.size()), &MemoryFile::read, &file};
  if (!eng.FPDFImageObj_LoadJpegFileInline(nullptr, 0, image.get(), &access)) return fail(engine_failure_text());
  eng.FPDFPageObj_Transform(image.get(), static_cast<double>(picture.width), 0.0, 0.0,
                            static_cast<double>(picture.height), 0.0, 0.0);
  page.insert_object(image.release());

  for (const Redaction* redaction : redactions) {
    QM_TRY_VOID(place_label(output, page, *redaction, picture.width, picture.height, bold_font));
  }
  // Written now rather than when the page is closed, where a failure could not be reported.
  QM_TRY_VOID(page.generate_content());
  return page;
}

Result<pdf::EnginePage> burn_in_page(pdf::EngineDocument& output, pdf::EngineDocument& source, int index,
                                     const std::vector<const Redaction*>& redactions, float resolution,
                                     pdf::FPDF_FONT bold_font) {
  QM_TRY(picture, burned_picture(source, index, redactions, resolution));
  return place_burned_page(output, picture, redactions, bold_font);
}

}  // namespace qm::produce
