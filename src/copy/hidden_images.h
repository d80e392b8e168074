#pragma once
// Images a box hid on a redacted page, found again by their data on the pages that may be
// copied: each half of a spread may carry its own copy of the whole spread's pictures, and a
// copy drawn outside a page's visible box leaves with that page unseen. Image XObjects and
// inline images compare alike, by the data they hold.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>

#include <cstddef>
#include <map>
#include <vector>

#include "copy/page_drawing.h"

namespace qm::copy {

class HiddenImages {
 public:
  explicit HiddenImages(QPDF& source);

  // Records the images `drawing` (a redacted page) shows under `boxes`, in page space, with
  // the part each box hid, in the image's own space.
  void add_redacted(const PageDrawing& drawing, const std::vector<Box>& boxes, const Box& visible);

  // Whether `drawing` (a page that may be copied) carries an image of the same data as one a
  // box hid, and draws the part the box hid outside `visible`, or where it cannot be told.
  // An inline image is not compared with one the same stream holds: a stream drawn by both
  // pages is judged as a stream.
  bool carried_outside(const PageDrawing& drawing, const Box& visible);

  // A redacted page that cannot be read may have hidden any image: every image a page
  // carries outside its visible box counts.
  void add_unreadable() { unreadable_ = true; }

 private:
  // What identifies an image's data: its bytes as stored, with their filters, and as decoded,
  // trailing white space left out.
  struct Data {
    std::size_t raw = 0;
    std::size_t decoded = 0;  // 0 when it cannot be decoded here
  };
  struct Hidden {
    Data data;
    bool known = false;
    Box part;       // in the image's unit square
    QPDFObjGen in;  // the stream holding it, for an inline image
  };

  // The data of an image stream; false when `id` is no image.
  bool data_of(const QPDFObjGen& id, Data& out);
  Data inline_data(const InlineImage& image);
  void hide(const Data& data, const Draw& d, const std::vector<Box>& boxes, const Box& visible, QPDFObjGen in);
  bool carried(const Data& data, const Draw& d, const Box& visible, QPDFObjGen in) const;

  QPDF& source_;
  QPDF scratch_;  // where inline images are decoded
  std::vector<Hidden> hidden_;
  bool unreadable_ = false;
  std::map<QPDFObjGen, std::pair<bool, Data>> data_;
  std::map<std::size_t, Data> inline_data_;  // by the digest of an inline image as written
};

}  // namespace qm::copy
