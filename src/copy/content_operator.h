#pragma once
// The operators of PDF content, named once when a stream is read so that each reader handles
// one value per operator instead of comparing its text.

#include <string_view>

namespace qm::copy {

enum class Op {
  Unknown,  // any other operator: drawn as nothing by the engine
  // Graphics state
  Save,              // q
  Restore,           // Q
  Transform,         // cm
  LineWidth,         // w
  LineCap,           // J
  LineJoin,          // j
  MiterLimit,        // M
  Dash,              // d
  Intent,            // ri
  Flatness,          // i
  SetGraphicsState,  // gs
  // Paths
  MoveTo,             // m
  LineTo,             // l
  CurveTo,            // c
  CurveToV,           // v
  CurveToY,           // y
  ClosePath,          // h
  Rectangle,          // re
  Stroke,             // S
  CloseStroke,        // s
  Fill,               // f
  FillObsolete,       // F
  FillEvenOdd,        // f*
  FillStroke,         // B
  FillStrokeEO,       // B*
  CloseFillStroke,    // b
  CloseFillStrokeEO,  // b*
  EndPath,            // n
  Clip,               // W
  ClipEvenOdd,        // W*
  // Colour
  StrokeSpace,    // CS
  FillSpace,      // cs
  StrokeColour,   // SC
  StrokeColourN,  // SCN
  FillColour,     // sc
  FillColourN,    // scn
  StrokeGray,     // G
  FillGray,       // g
  StrokeRgb,      // RG
  FillRgb,        // rg
  StrokeCmyk,     // K
  FillCmyk,       // k
  // Drawing
  Shade,       // sh
  XObject,     // Do
  BeginImage,  // BI
  ImageData,   // ID
  EndImage,    // EI
  // Text
  BeginText,     // BT
  EndText,       // ET
  CharSpacing,   // Tc
  WordSpacing,   // Tw
  HorizScale,    // Tz
  Leading,       // TL
  Font,          // Tf
  RenderMode,    // Tr
  Rise,          // Ts
  MoveText,      // Td
  MoveTextLead,  // TD
  TextMatrix,    // Tm
  NextLine,      // T*
  ShowText,      // Tj
  ShowArray,     // TJ
  NextLineShow,  // '
  SpacedShow,    // "
  GlyphWidth,    // d0
  GlyphBox,      // d1
  // Marked content and compatibility
  MarkPoint,         // MP
  MarkPointProps,    // DP
  BeginMarked,       // BMC
  BeginMarkedProps,  // BDC
  EndMarked,         // EMC
  BeginCompat,       // BX
  EndCompat,         // EX
};

Op operator_of(std::string_view name);

// The families of operators, each of which a reader handles in one place.
enum class OpKind {
  Unknown,
  GraphicsState,     // q Q cm w J j M d ri i gs
  PathConstruction,  // m l c v y h re
  PathPainting,      // S s f F f* B B* b b* n
  Clipping,          // W W*
  TextObject,        // BT ET
  TextState,         // Tc Tw Tz TL Tf Tr Ts
  TextPositioning,   // Td TD Tm T*
  TextShowing,       // Tj TJ ' "
  Type3Glyph,        // d0 d1
  Colour,            // CS cs SC SCN sc scn G g RG rg K k
  Shading,           // sh
  XObject,           // Do
  InlineImage,       // BI ID EI
  MarkedContent,     // MP DP BMC BDC EMC
  Compatibility,     // BX EX
};

OpKind kind_of(Op op);

// Operators that end a path by painting it.
bool paints_path(Op op);
// Operators that show text.
bool shows_text(Op op);

}  // namespace qm::copy
