/*
 * Maps an operator's text to an Op value, sorts each Op into an OpKind family, and offers two
 * tests built on that family. The lookup table is built once, and its string_view keys view string
 * literals that live for the whole program. kind_of names every enumerator of Op, so each operator
 * belongs to exactly one family.
 */
#include "copy/content_operator.h"

#include <string>
#include <unordered_map>

namespace qm::copy {

// The match is exact and case-sensitive: "tj" or "f**" gives Op::Unknown.
Op operator_of(std::string_view name) {
  // A static local is initialised once, on first call; C++ makes that initialisation thread-safe.
  static const std::unordered_map<std::string_view, Op> table = {
      {"q", Op::Save},
      {"Q", Op::Restore},
      {"cm", Op::Transform},
      {"w", Op::LineWidth},
      {"J", Op::LineCap},
      {"j", Op::LineJoin},
      {"M", Op::MiterLimit},
      {"d", Op::Dash},
      {"ri", Op::Intent},
      {"i", Op::Flatness},
      {"gs", Op::SetGraphicsState},
      {"m", Op::MoveTo},
      {"l", Op::LineTo},
      {"c", Op::CurveTo},
      {"v", Op::CurveToV},
      {"y", Op::CurveToY},
      {"h", Op::ClosePath},
      {"re", Op::Rectangle},
      {"S", Op::Stroke},
      {"s", Op::CloseStroke},
      {"f", Op::Fill},
      {"F", Op::FillObsolete},
      {"f*", Op::FillEvenOdd},
      {"B", Op::FillStroke},
      {"B*", Op::FillStrokeEO},
      {"b", Op::CloseFillStroke},
      {"b*", Op::CloseFillStrokeEO},
      {"n", Op::EndPath},
      {"W", Op::Clip},
      {"W*", Op::ClipEvenOdd},
      {"CS", Op::StrokeSpace},
      {"cs", Op::FillSpace},
      {"SC", Op::StrokeColour},
      {"SCN", Op::StrokeColourN},
      {"sc", Op::FillColour},
      {"scn", Op::FillColourN},
      {"G", Op::StrokeGray},
      {"g", Op::FillGray},
      {"RG", Op::StrokeRgb},
      {"rg", Op::FillRgb},
      {"K", Op::StrokeCmyk},
      {"k", Op::FillCmyk},
      {"sh", Op::Shade},
      {"Do", Op::XObject},
      {"BI", Op::BeginImage},
      {"ID", Op::ImageData},
      {"EI", Op::EndImage},
      {"BT", Op::BeginText},
      {"ET", Op::EndText},
      {"Tc", Op::CharSpacing},
      {"Tw", Op::WordSpacing},
      {"Tz", Op::HorizScale},
      {"TL", Op::Leading},
      {"Tf", Op::Font},
      {"Tr", Op::RenderMode},
      {"Ts", Op::Rise},
      {"Td", Op::MoveText},
      {"TD", Op::MoveTextLead},
      {"Tm", Op::TextMatrix},
      {"T*", Op::NextLine},
      {"Tj", Op::ShowText},
      {"TJ", Op::ShowArray},
      {"'", Op::NextLineShow},
      {"\"", Op::SpacedShow},
      {"d0", Op::GlyphWidth},
      {"d1", Op::GlyphBox},
      {"MP", Op::MarkPoint},
      {"DP", Op::MarkPointProps},
      {"BMC", Op::BeginMarked},
      {"BDC", Op::BeginMarkedProps},
      {"EMC", Op::EndMarked},
      {"BX", Op::BeginCompat},
      {"EX", Op::EndCompat},
  };
  auto it = table.find(name);
  // An operator missing from the table, such as "sh2", becomes Op::Unknown.
  return it == table.end() ? Op::Unknown : it->second;
}

// Each Op returns its family from this switch; adding an Op without a case here leaves it Unknown.
OpKind kind_of(Op op) {
  switch (op) {
    case Op::Unknown:
      return OpKind::Unknown;
    case Op::Save:
    case Op::Restore:
    case Op::Transform:
    case Op::LineWidth:
    case Op::LineCap:
    case Op::LineJoin:
    case Op::MiterLimit:
    case Op::Dash:
    case Op::Intent:
    case Op::Flatness:
    case Op::SetGraphicsState:
      // q and Q fall in the graphics state family with the operators that set parameters.
      return OpKind::GraphicsState;
    case Op::MoveTo:
    case Op::LineTo:
    case Op::CurveTo:
    case Op::CurveToV:
    case Op::CurveToY:
    case Op::ClosePath:
    case Op::Rectangle:
      return OpKind::PathConstruction;
    case Op::Stroke:
    case Op::CloseStroke:
    case Op::Fill:
    case Op::FillObsolete:
    case Op::FillEvenOdd:
    case Op::FillStroke:
    case Op::FillStrokeEO:
    case Op::CloseFillStroke:
    case Op::CloseFillStrokeEO:
    // n counts as path painting because it ends a path, though it paints nothing; paints_path
    // leaves it out.
    case Op::EndPath:
      return OpKind::PathPainting;
    case Op::Clip:
    case Op::ClipEvenOdd:
      // W and W* form their own family apart from the painting operators, as in the PDF operator
      // tables.
      return OpKind::Clipping;
    case Op::StrokeSpace:
    case Op::FillSpace:
    case Op::StrokeColour:
    case Op::StrokeColourN:
    case Op::FillColour:
    case Op::FillColourN:
    case Op::StrokeGray:
    case Op::FillGray:
    case Op::StrokeRgb:
    case Op::FillRgb:
    case Op::StrokeCmyk:
    case Op::FillCmyk:
      return OpKind::Colour;
    case Op::Shade:
      return OpKind::Shading;
    case Op::XObject:
      return OpKind::XObject;
    case Op::BeginImage:
    case Op::ImageData:
    case Op::EndImage:
      // BI, ID and EI share one family, so a reader sees the three as one inline image.
      return OpKind::InlineImage;
    case Op::BeginText:
    case Op::EndText:
      return OpKind::TextObject;
    case Op::CharSpacing:
    case Op::WordSpacing:
    case Op::HorizScale:
    case Op::Leading:
    case Op::Font:
    case Op::RenderMode:
    case Op::Rise:
      return OpKind::TextState;
    case Op::MoveText:
    case Op::MoveTextLead:
    case Op::TextMatrix:
    case Op::NextLine:
      return OpKind::TextPositioning;
    case Op::ShowText:
    case Op::ShowArray:
    case Op::NextLineShow:
    case Op::SpacedShow:
      return OpKind::TextShowing;
    case Op::GlyphWidth:
    case Op::GlyphBox:
      // d0 and d1 occur only in Type 3 glyph procedures.
      return OpKind::Type3Glyph;
    case Op::MarkPoint:
    case Op::MarkPointProps:
    case Op::BeginMarked:
    case Op::BeginMarkedProps:
    case Op::EndMarked:
      return OpKind::MarkedContent;
    case Op::BeginCompat:
    case Op::EndCompat:
      return OpKind::Compatibility;
  }
  // Reached only for a value outside the named enumerators, such as an integer cast to Op.
  return OpKind::Unknown;
}

// For example, "S" and "f*" give true, while "n" and "W" give false.
bool paints_path(Op op) { return kind_of(op) == OpKind::PathPainting && op != Op::EndPath; }

// True for Tj, TJ, ' and ".
bool shows_text(Op op) { return kind_of(op) == OpKind::TextShowing; }

}  // namespace qm::copy
