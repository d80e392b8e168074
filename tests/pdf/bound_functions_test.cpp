// Every engine function bound at start-up is one the program calls: a library without it is
// refused at start, so one bound for nothing refuses a library that would have served.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "pdf/pdfium_api.h"
#include "support/test_support.h"

namespace qm::pdf {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> bound_names() {
  std::vector<std::string> names;
#define QM_PDFIUM_NAME(name, ret, params) names.push_back(#name);
  QM_PDFIUM_FUNCTIONS(QM_PDFIUM_NAME)
#undef QM_PDFIUM_NAME
  return names;
}

// The names called through an engine object (`engine().NAME(`, `eng.NAME(`, `api.NAME(`,
// `bound->NAME(`) in the C++ sources of the program, its tests and its benchmarks.
std::set<std::string> called_names() {
  static const std::regex call(R"((?:\.|->)(FPDF\w*)\s*\()");
  std::set<std::string> called;
  for (const char* root : {"src", "tests", "bench", "tools", "fuzz"}) {
    const fs::path folder = fs::path(QM_SOURCE_DIR) / root;
    if (!fs::exists(folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      if (entry.path().filename() == "pdfium_api.h") continue;
      const std::string text = test::read_bytes(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) called.insert((*it)[1]);
    }
  }
  return called;
}

TEST(BoundFunctions, EachIsCalledSomewhere) {
  const std::set<std::string> called = called_names();
  ASSERT_TRUE(called.count("FPDF_LoadPage")) << "the sources were not found under " << QM_SOURCE_DIR;
  for (const std::string& name : bound_names()) {
    EXPECT_TRUE(called.count(name)) << name << " is bound and required at start-up but nothing calls it";
  }
}

}  // namespace
}  // namespace qm::pdf
