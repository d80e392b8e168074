#pragma once
// Whether the reviewer's view shows what belongs to an optional-content group or membership
// dictionary, evaluated as the engine evaluates it for its view: the group's own usage for
// viewing first, then the first listed configuration meant for viewing (else the default one)
// for groups the document lists, with its base state and its lists of groups on and off.

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <set>

namespace qm::copy {

enum class Seen { Shown, Hidden, Unknown };

class LayerView {
 public:
  explicit LayerView(QPDF& document);

  // `membership` as a marked-content section, an XObject's or an annotation's /OC names it: a
  // group, a membership dictionary, or anything else (which is none: shown).
  Seen membership(QPDFObjectHandle membership);

 private:
  Seen group(QPDFObjectHandle group);
  Seen group_from_config(QPDFObjectHandle group);
  Seen expression(QPDFObjectHandle expression, int depth);

  QPDFObjectHandle config_;      // the configuration in force; null when none applies
  std::set<QPDFObjGen> listed_;  // the groups the document lists
  std::map<QPDFObjGen, Seen> groups_;
};

}  // namespace qm::copy
