// What content that cannot be read may draw: every stream its objects reach. Walked with a
// stack of its own, however deep the objects nest, and within a budget of objects.

#include <stdexcept>
#include <vector>

#include "copy/page_drawing.h"

namespace qm::copy {

namespace {

// Objects visited when listing what a damaged page may reach.
constexpr std::size_t kReachBudget = 200'000;

}  // namespace

void reachable_streams(QPDFObjectHandle object, std::set<QPDFObjGen>& into) {
  std::set<QPDFObjGen> seen;
  std::vector<QPDFObjectHandle> pending = {object};
  std::size_t budget = kReachBudget;
  while (!pending.empty()) {
    if (budget-- == 0) throw std::runtime_error("objects too many to list");
    QPDFObjectHandle next = pending.back();
    pending.pop_back();
    if (next.isIndirect() && !seen.insert(next.getObjGen()).second) continue;
    if (next.isStream()) {
      into.insert(next.getObjGen());
      pending.push_back(next.getDict());
    } else if (next.isDictionary()) {
      // Up the page tree, or back to the page of an annotation, is no part of what it draws.
      for (auto& [key, value] : next.ditems()) {
        if (key != "/Parent" && key != "/P") pending.push_back(value);
      }
    } else if (next.isArray()) {
      for (QPDFObjectHandle item : next.aitems()) pending.push_back(item);
    }
  }
}

}  // namespace qm::copy
