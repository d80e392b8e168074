#include "copy/content_operator.h"

#include <string>
#include <unordered_map>

namespace qm::copy {

Op operator_of(std::string_view name) {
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
  return it == table.end() ? Op::Unknown : it->second;
}

bool paints_path(Op op) {
  switch (op) {
    case Op::Stroke:
    case Op::CloseStroke:
    case Op::Fill:
    case Op::FillObsolete:
    case Op::FillEvenOdd:
    case Op::FillStroke:
    case Op::FillStrokeEO:
    case Op::CloseFillStroke:
    case Op::CloseFillStrokeEO:
      return true;
    default:
      return false;
  }
}

bool shows_text(Op op) {
  return op == Op::ShowText || op == Op::ShowArray || op == Op::NextLineShow || op == Op::SpacedShow;
}

}  // namespace qm::copy
