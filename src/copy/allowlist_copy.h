#pragma once
// Copies what a page draws from a source document into a clean one, object by object, through
// a list of the keys each kind of object may keep. No other key is ever followed, so data a
// source hangs on a drawn object (metadata, private application data, attached files, links
// back to the catalog) stays behind. Each source object is copied once per kind, so objects
// that several pages draw are shared in the clean document. qpdf exceptions pass through.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "copy/content_scan.h"
#include "copy/shown_codes.h"

namespace qm::copy {

class AllowListCopier {
 public:
  // With `shown`, a font keeps only the Type 3 glyph procedures and /ToUnicode entries of the
  // codes shown there; without it, fonts are carried whole.
  AllowListCopier(QPDF& out, ContentScanner& scanner, const ShownCodes* shown = nullptr)
      : out_(out), scanner_(scanner), shown_(shown) {}

  // A form XObject of the clean document that draws `contents` (a page's content stream or
  // array of streams) with those of `resources` it uses, clipped to `box`. Content that cannot
  // be read takes every resource it may use.
  QPDFObjectHandle page_form(QPDFObjectHandle contents, QPDFObjectHandle resources, const Box& box);

  enum class Kind {
    Plain,
    Form,
    Image,
    Font,
    FontDescriptor,
    FontStream,
    Encoding,
    CIDSystemInfo,
    ColorSpace,
    IccProfile,
    Function,
    ExtGState,
    SoftMask,
    Group,
    Pattern,
    Shading,
    DecodeParms,
    RawStream,
    DeviceNAttributes,
    CalParams,
    Colorants,
    Process,
    CharProcs
  };

 private:
  QPDFObjectHandle copy(QPDFObjectHandle object, Kind kind, QPDFObjectHandle inherited, int depth);
  QPDFObjectHandle copy_plain(QPDFObjectHandle object, int depth);
  QPDFObjectHandle copy_color_space(QPDFObjectHandle object, QPDFObjectHandle inherited, int depth);
  void fill(QPDFObjectHandle source, QPDFObjectHandle target, Kind kind, QPDFObjectHandle inherited, int depth);
  QPDFObjectHandle pruned_resources(QPDFObjectHandle resources, const ResourceNames& names, int depth);
  // Whether what `object` draws depends on the resources it inherits.
  bool inherits(QPDFObjectHandle object, Kind kind, int depth);
  // The glyph names of Type 3 `font` that the copied pages draw; false for all of them.
  bool carried_glyphs(QPDFObjectHandle font, std::set<std::string>& names) const;
  void fill_type3(QPDFObjectHandle font, QPDFObjectHandle target, QPDFObjectHandle inherited, int depth);
  QPDFObjectHandle to_unicode(QPDFObjectHandle font, QPDFObjectHandle map, QPDFObjectHandle inherited, int depth);

  QPDF& out_;
  ContentScanner& scanner_;
  const ShownCodes* shown_;
  std::map<std::tuple<QPDFObjGen, Kind, QPDFObjGen>, QPDFObjectHandle> memo_;
  std::size_t budget_ = 0;  // objects still to be made for the page being copied
};

}  // namespace qm::copy
