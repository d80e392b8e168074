/*
 * Decides whether optional content is visible in the viewing configuration. The constructor
 * records the groups the document lists and picks the configuration in force. `membership` sends a
 * group dictionary to `group`, a /VE array to `expression`, and otherwise applies the /P policy
 * over /OCGs. `group` checks the group's intent, then its usage, then `group_from_config`, and
 * caches results for indirect groups in `groups_`. Unknown stands for a name or state that could
 * not be read and carries through to the result.
 */
#include "copy/layer_view.h"

#include <string>

namespace qm::copy {

namespace {

// Membership expressions nest at most this deep; deeper ones show nothing.
constexpr int kExpressionDepth = 32;

// The name (or string) of `object` without its slash; `fallback` when absent, and false when
// it is something else.
bool text_of(QPDFObjectHandle object, const std::string& fallback, std::string& out) {
  // An absent or null object yields `fallback`, which is how defaults such as "ON" or "AnyOn"
  // enter.
  if (!object.isInitialized() || object.isNull()) {
    out = fallback;
    return true;
  }
  if (object.isName()) {
    // qpdf names keep their leading slash, so "/View" becomes "View".
    out = object.getName().substr(1);
    return true;
  }
  if (object.isString()) {
    out = object.getUTF8Value();
    return true;
  }
  return false;
}

// Whether an /Intent entry includes `element`; an absent intent counts as `absent`.
Seen has_intent(QPDFObjectHandle dict, const std::string& element, const std::string& absent) {
  QPDFObjectHandle intent = dict.getKey("/Intent");
  // With no /Intent, `group` passes "View" as `absent` and gets Shown, while the constructor
  // passes "" and gets Hidden, so a configuration without an intent is never picked from /Configs.
  if (intent.isNull()) return element == absent ? Seen::Shown : Seen::Hidden;
  if (intent.isArray()) {
    for (QPDFObjectHandle item : intent.aitems()) {
      std::string text;
      // One unreadable item makes the whole intent Unknown, even if a later item would match.
      if (!text_of(item, "", text)) return Seen::Unknown;
      if (text == "All" || text == element) return Seen::Shown;
    }
    return Seen::Hidden;
  }
  std::string text;
  if (!text_of(intent, "", text)) return Seen::Unknown;
  return text == "All" || text == element ? Seen::Shown : Seen::Hidden;
}

// Matches by object and generation, so only indirect references are found; a direct group
// dictionary is never listed.
bool lists(QPDFObjectHandle array, QPDFObjectHandle group) {
  if (!array.isArray() || !group.isIndirect()) return false;
  for (QPDFObjectHandle item : array.aitems()) {
    if (item.isIndirect() && item.getObjGen() == group.getObjGen()) return true;
  }
  return false;
}

// "ON"/"OFF" style state: shown unless OFF.
Seen state_of(QPDFObjectHandle value) {
  std::string text;
  // An absent state reads as "ON", and any name other than "OFF" shows.
  if (!text_of(value, "ON", text)) return Seen::Unknown;
  return text == "OFF" ? Seen::Hidden : Seen::Shown;
}

Seen both(Seen a, Seen b, bool all) {
  // Unknown wins over a value that would decide alone: Hidden and Unknown under And still gives
  // Unknown.
  if (a == Seen::Unknown || b == Seen::Unknown) return Seen::Unknown;
  const bool x = a == Seen::Shown, y = b == Seen::Shown;
  return (all ? x && y : x || y) ? Seen::Shown : Seen::Hidden;
}

Seen negated(Seen s) {
  if (s == Seen::Unknown) return s;
  return s == Seen::Shown ? Seen::Hidden : Seen::Shown;
}

}  // namespace

// Without an /OCProperties dictionary or an /OCGs array, `config_` stays null and `listed_` empty,
// so every group shows.
LayerView::LayerView(QPDF& document) {
  QPDFObjectHandle properties = document.getRoot().getKey("/OCProperties");
  if (!properties.isDictionary()) return;
  QPDFObjectHandle groups = properties.getKey("/OCGs");
  if (!groups.isArray()) return;
  for (QPDFObjectHandle g : groups.aitems()) {
    if (g.isIndirect()) listed_.insert(g.getObjGen());
  }
  // /D is the default; the first /Configs entry whose intent includes View replaces it.
  config_ = properties.getKey("/D");
  QPDFObjectHandle configs = properties.getKey("/Configs");
  if (configs.isArray()) {
    for (QPDFObjectHandle config : configs.aitems()) {
      if (config.isDictionary() && has_intent(config, "View", "") == Seen::Shown) {
        config_ = config;
        break;
      }
    }
  }
}

Seen LayerView::membership(QPDFObjectHandle m) {
  // A non-dictionary /OC is no membership at all, so its content shows.
  if (!m.isDictionary()) return Seen::Shown;
  std::string type;
  // A missing /Type is taken as a group; any other readable type goes on as a membership
  // dictionary.
  if (!text_of(m.getKey("/Type"), "OCG", type)) return Seen::Unknown;
  if (type == "OCG") return group(m);

  QPDFObjectHandle ve = m.getKey("/VE");
  // A /VE expression takes precedence over /OCGs and /P.
  if (ve.isArray()) return expression(ve, 0);
  std::string policy;
  if (!text_of(m.getKey("/P"), "AnyOn", policy)) return Seen::Unknown;
  QPDFObjectHandle groups = m.getKey("/OCGs");
  // A single group dictionary in /OCGs returns that group's own value directly.
  if (groups.isDictionary()) return group(groups);
  if (!groups.isArray()) return Seen::Shown;
  bool any = false, unknown = false;
  for (QPDFObjectHandle item : groups.aitems()) {
    // Non-dictionary items are skipped and do not count toward `any`.
    if (!item.isDictionary()) continue;
    any = true;
    const Seen s = group(item);
    if (s == Seen::Unknown) {
      unknown = true;
      continue;
    }
    const bool on = s == Seen::Shown;
    // The first group that settles the policy returns at once, and an earlier Unknown turns that
    // result Unknown. Under AnyOn, [Unknown, Shown] gives Unknown, but [Shown, Unknown] gives
    // Shown.
    if ((policy == "AnyOn" && on) || (policy == "AnyOff" && !on)) return unknown ? Seen::Unknown : Seen::Shown;
    if ((policy == "AllOn" && !on) || (policy == "AllOff" && on)) return unknown ? Seen::Unknown : Seen::Hidden;
  }
  if (unknown) return Seen::Unknown;
  // What no group decided: shown for no groups and for the policies on all of them.
  return !any || policy == "AllOn" || policy == "AllOff" ? Seen::Shown : Seen::Hidden;
}

Seen LayerView::expression(QPDFObjectHandle e, int depth) {
  // Too deep, empty, or without a readable operator: the expression hides rather than being
  // Unknown.
  if (depth > kExpressionDepth || !e.isArray() || e.getArrayNItems() == 0) return Seen::Hidden;
  std::string op;
  if (!text_of(e.getArrayItem(0), "", op)) return Seen::Hidden;
  auto operand = [&](QPDFObjectHandle item) {
    if (item.isDictionary()) return group(item);
    if (item.isArray()) return expression(item, depth + 1);
    return Seen::Hidden;
  };
  if (op == "Not") {
    if (e.getArrayNItems() < 2) return Seen::Hidden;
    QPDFObjectHandle item = e.getArrayItem(1);
    if (!item.isDictionary() && !item.isArray()) return Seen::Hidden;
    return negated(operand(item));
  }
  if (op != "Or" && op != "And") return Seen::Hidden;
  Seen value = Seen::Hidden;
  bool first = true;
  for (int i = 1; i < e.getArrayNItems(); ++i) {
    QPDFObjectHandle item = e.getArrayItem(i);
    // Null operands are skipped. An Or or And with no operands keeps its initial Hidden.
    if (item.isNull()) continue;
    const Seen s = operand(item);
    // The first operand seeds the value and each later one folds in through `both`. For example,
    // ["And", shown, hidden] gives Hidden.
    value = first ? s : both(value, s, op == "And");
    first = false;
  }
  return value;
}

Seen LayerView::group(QPDFObjectHandle g) {
  // Only indirect groups have an identity to cache under, so direct dictionaries are evaluated
  // again on each call.
  const bool cached = g.isIndirect();
  if (cached) {
    if (auto it = groups_.find(g.getObjGen()); it != groups_.end()) return it->second;
  }
  Seen seen = Seen::Shown;
  // A group whose intent excludes View does not take part in viewing, so `seen` stays Shown.
  const Seen for_view = has_intent(g, "View", "View");
  if (for_view == Seen::Unknown) {
    seen = Seen::Unknown;
  } else if (for_view == Seen::Shown) {
    // The group's own usage decides before any configuration.
    QPDFObjectHandle usage = g.getKey("/Usage");
    QPDFObjectHandle view = usage.isDictionary() ? usage.getKey("/View") : QPDFObjectHandle::newNull();
    QPDFObjectHandle design = usage.isDictionary() ? usage.getKey("/Design") : QPDFObjectHandle::newNull();
    if (view.isDictionary() && view.hasKey("/ViewState")) {
      seen = state_of(view.getKey("/ViewState"));
    } else if (design.isDictionary() && design.hasKey("/DesignState")) {
      seen = state_of(design.getKey("/DesignState"));
    } else {
      seen = group_from_config(g);
    }
  }
  // Only the finished value is stored, Unknown included, so later calls return it unchanged.
  if (cached) groups_[g.getObjGen()] = seen;
  return seen;
}

Seen LayerView::group_from_config(QPDFObjectHandle g) {
  // Without a configuration, and for a direct or unlisted group, the group shows.
  if (!config_.isDictionary() || !g.isIndirect() || !listed_.count(g.getObjGen())) return Seen::Shown;
  Seen seen = state_of(config_.getKey("/BaseState"));
  if (lists(config_.getKey("/ON"), g)) seen = Seen::Shown;
  // /OFF is applied after /ON, so a group in both lists is hidden.
  if (lists(config_.getKey("/OFF"), g)) seen = Seen::Hidden;
  QPDFObjectHandle automatic = config_.getKey("/AS");
  if (!automatic.isArray()) return seen;
  for (QPDFObjectHandle usage : automatic.aitems()) {
    if (!usage.isDictionary()) continue;
    std::string event;
    // A missing /Event counts as View; an unreadable one makes the group Unknown.
    if (!text_of(usage.getKey("/Event"), "View", event)) return Seen::Unknown;
    if (event != "View" || !lists(usage.getKey("/OCGs"), g)) continue;
    // An automatic state for viewing that the engine might take: the render decides.
    QPDFObjectHandle state = usage.getKey("/View");
    // A later matching usage overrides an earlier one. A usage whose /View dictionary lacks
    // /ViewState reads as ON.
    if (state.isDictionary()) seen = state_of(state.getKey("/ViewState"));
  }
  return seen;
}

}  // namespace qm::copy
