// A font's /ToUnicode map cut down to the codes shown: read back, it must give exactly the
// original's text for those codes and nothing for any other.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "copy/to_unicode.h"

namespace qm::copy {
namespace {

// Reads a map the simple way (hex tokens, one entry or range after another, later entries
// winning): code -> destination as written, hex digits upper case.
std::map<std::uint32_t, std::string> read_map(const std::string& cmap) {
  // Entries are keyed by code so that a later entry for the same code replaces an earlier one.
  std::map<std::uint32_t, std::string> out;
  std::string spaced;
  // Brackets are padded with spaces so that `[<0078>` splits into separate tokens for the stream
  // reader.
  for (char c : cmap) {
    if (c == '[' || c == ']') {
      spaced += std::string(" ") + c + " ";
    } else {
      spaced += c;
    }
  }
  std::istringstream in(spaced);
  std::string word;
  // Drops the angle brackets and reads the hex digits one by one; "<5A>" gives 90.
  auto value = [](const std::string& hex) {
    std::uint32_t v = 0;
    for (char c : hex.substr(1, hex.size() - 2))
      v = v * 16 + static_cast<std::uint32_t>(std::stoi(std::string(1, c), nullptr, 16));
    return v;
  };
  // Upper case makes "<006a>" and "<006A>" compare equal.
  auto upper = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  // Adds `step` to the last four hex digits, or the last two when shorter, keeping the digits
  // before them; "<00660066>" with step 1 becomes "<00660067>" and "<00F0>" with step 0x10 becomes
  // "<0100>".
  auto add = [](const std::string& hex, std::uint32_t step) {
    // The last UTF-16 unit counts on.
    std::string body = hex.substr(1, hex.size() - 2);
    const std::size_t at = body.size() >= 4 ? body.size() - 4 : 0;
    const std::uint32_t unit = static_cast<std::uint32_t>(std::stoul(body.substr(at), nullptr, 16)) + step;
    char buf[8];
    std::snprintf(buf, sizeof buf, body.size() >= 4 ? "%04X" : "%02X", unit & (body.size() >= 4 ? 0xFFFF : 0xFF));
    return "<" + body.substr(0, at) + buf + ">";
  };
  // Only tokens inside bfchar and bfrange blocks are read; anything else, header or comment, is
  // skipped.
  while (in >> word) {
    if (word == "beginbfchar") {
      std::string src, dst;
      while (in >> src && src != "endbfchar" && in >> dst) out[value(src)] = upper(dst);
    } else if (word == "beginbfrange") {
      std::string lo, hi, dst;
      while (in >> lo && lo != "endbfrange" && in >> hi >> dst) {
        // In the list form each listed destination goes to the next code from `lo`, and `hi` is
        // not used.
        if (dst == "[") {
          std::uint32_t code = value(lo);
          while (in >> dst && dst != "]") out[code++] = upper(dst);
          continue;
        }
        // Each code in the range gets the first destination counted on by its distance from `lo`;
        // in 0x20 to 0x7E from <0020>, code 0x30 gets <0030>.
        for (std::uint32_t c = value(lo); c <= value(hi); ++c) out[c] = add(upper(dst), c - value(lo));
      }
    }
  }
  return out;
}

// Cuts the original's reading down to the shown codes, which is exactly what the pruned map must
// read back as.
std::map<std::uint32_t, std::string> only(const std::map<std::uint32_t, std::string>& all,
                                          const std::set<std::uint32_t>& codes) {
  std::map<std::uint32_t, std::string> out;
  for (const auto& [code, dst] : all) {
    if (codes.count(code)) out[code] = dst;
  }
  return out;
}

// Wraps a body in a CMap header with a one-byte code space from <00> to <FF>.
std::string wrap(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n1 begincodespacerange\n<00> <FF>\nendcodespacerange\n" +
         body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

struct MapCase {
  std::string name;
  std::string cmap;
  std::set<std::uint32_t> codes;
};

TEST(ToUnicode, KeepsExactlyTheTextOfShownCodes) {
  // RangeOfLigatures keeps codes 2 and 3 of a range from <00660066>, which must read back as
  // <00660067> and <00660068>.
  const MapCase cases[] = {
      {"Characters",
       wrap("3 beginbfchar\n<41> <0041>\n<42> <0042>\n<5A> <0053004500430052004500540043>\nendbfchar\n"),
       {0x41}},
      {"RangeCutIntoRuns", wrap("1 beginbfrange\n<20> <7E> <0020>\nendbfrange\n"), {0x20, 0x21, 0x22, 0x30, 0x7E}},
      {"RangeOfLigatures", wrap("1 beginbfrange\n<01> <03> <00660066>\nendbfrange\n"), {0x02, 0x03}},
      {"RangeWhoseLastByteWraps", wrap("1 beginbfrange\n<10> <30> <00F0>\nendbfrange\n"), {0x1E, 0x1F, 0x20, 0x21}},
      {"RangeWithListedText", wrap("1 beginbfrange\n<61> <63> [<0078> <0079> <007A>]\nendbfrange\n"), {0x61, 0x63}},
      {"LaterEntryOverrides",
       wrap("1 beginbfrange\n<41> <43> <0061>\nendbfrange\n1 beginbfchar\n<42> <0058>\nendbfchar\n"),
       {0x42, 0x43}},
      {"TwoByteCodes",
       wrap("2 beginbfchar\n<0003> <0041>\n<0104> <0042>\nendbfchar\n1 beginbfrange\n<0200> <02FF> "
            "<4E00>\nendbfrange\n"),
       {0x0003, 0x0250}},
      {"LowerCaseHexAndComments",
       wrap("% a comment <99> <0099>\n2 beginbfchar\n<6a> <006a> <6b>\n<006b>\nendbfchar\n"),
       {0x6B}},
      {"NothingShown", wrap("2 beginbfchar\n<41> <0041>\n<42> <0042>\nendbfchar\n"), {}},
      {"ManyEntriesInBlocks",
       [] {
         // A single block of 200 entries, codes 0 to 199 each mapped to 0x3000 plus the code.
         std::string body = "200 beginbfchar\n";
         char buf[32];
         for (int c = 0; c < 200; ++c) {
           std::snprintf(buf, sizeof buf, "<%04X> <%04X>\n", c, 0x3000 + c);
           body += buf;
         }
         return wrap(body + "endbfchar\n");
       }(),
       [] {
         // Every code is shown, so nothing is dropped and the only change allowed is splitting the
         // block.
         std::set<std::uint32_t> all;
         for (std::uint32_t c = 0; c < 200; c += 1) all.insert(c);
         return all;
       }()},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case in this test uses a one-byte code space, matching the header `wrap` writes.
    const std::string pruned = pruned_to_unicode(c.cmap, c.codes, CodeSpace::fixed(1));
    EXPECT_EQ(read_map(pruned), only(read_map(c.cmap), c.codes)) << pruned;
    // Blocks hold at most 100 entries.
    EXPECT_EQ(pruned.find("200 begin"), std::string::npos);
  }
}

TEST(ToUnicode, KeepsTheCodeSpaceAndNamedBaseAndNothingElseOfTheHeader) {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Private(SECRETNAME) def "
      "/Base usecmap 1 begincodespacerange <0000> <FFFF> endcodespacerange "
      "1 beginbfchar <0041> <0041> endbfchar endcmap end end";
  // The code space is two bytes here, matching the map's four-digit codes.
  const std::string pruned = pruned_to_unicode(cmap, {0x41}, CodeSpace::fixed(2));
  EXPECT_NE(pruned.find("<0000> <FFFF>"), std::string::npos);
  EXPECT_NE(pruned.find("/Base usecmap"), std::string::npos);
  EXPECT_EQ(pruned.find("SECRETNAME"), std::string::npos);
  // A map without a code space gets one of the font's code length.
  EXPECT_NE(
      pruned_to_unicode("1 beginbfchar <0041> <0041> endbfchar", {0x41}, CodeSpace::fixed(2)).find("<0000> <FFFF>"),
      std::string::npos);
}

TEST(ToUnicode, DamagedMapsGiveOnlyWhatCanBeRead) {
  // Each of these inputs is cut short, unbalanced, or has codes or ranges too wide to hold.
  for (const std::string& cmap : {std::string("2 beginbfchar <41> <0041> <42"), std::string("beginbfrange <41> ["),
                                  std::string("beginbfrange <FFFFFFFFFF> <00> <0041> endbfrange"),
                                  std::string("beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange"),
                                  std::string("(unclosed beginbfchar <41> <0041>"), std::string("<<<<>>>>")}) {
    SCOPED_TRACE(cmap);
    const std::string pruned = pruned_to_unicode(cmap, {0x41, 0x42}, CodeSpace::fixed(1));
    // Whatever the pruned map still holds may only name the two shown codes.
    for (const auto& [code, dst] : read_map(pruned)) EXPECT_TRUE(code == 0x41 || code == 0x42) << code;
  }
}

}  // namespace
}  // namespace qm::copy
