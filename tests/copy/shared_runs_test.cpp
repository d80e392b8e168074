// The spread rule on its own: which runs of text outside a copied page's visible box count as
// carrying what a box hid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "copy/hidden_text.h"
#include "copy/shared_runs.h"

namespace qm::copy {
namespace {

std::vector<TextRun> runs(const std::vector<std::u32string>& texts) { return texts; }

struct RunCase {
  std::string name;
  std::vector<TextRun> hidden, outside, shown;
  bool shares;
};

TEST(SharedRuns, MatchesRunsAcrossWordsButNotWhatCopiedPagesShowPlainly) {
  const RunCase cases[] = {
      // A phone number in pairs: no word is three characters long, the run is.
      {"NumberInPairs", runs({U"Call55123456now"}), runs({U"55123456"}), runs({U"Call", U"now"}), true},
      {"PartOfTheHiddenRun", runs({U"Call55123456now"}), runs({U"x5512y"}), {}, true},
      {"ThreeCharacters", runs({U"xxABCyy"}), runs({U"ABC"}), {}, true},
      {"TwoCharactersTellNothing", runs({U"xxAByy"}), runs({U"AB"}), {}, false},
      {"NothingInCommon", runs({U"secret"}), runs({U"public"}), {}, false},
      {"RunsDoNotJoinAcrossABreak", runs({U"AB", U"CD"}), runs({U"ABCD"}), {}, false},
      // A word printed plainly elsewhere leaves nothing to find, however it overhangs here.
      {"CommonWordShownElsewhere", runs({U"theplotcommand"}), runs({U"(‘plot‘)."}), runs({U"useplotto", U"a"}), false},
      {"ShownOnlyInPieces", runs({U"theplotcommand"}), runs({U"(‘plot‘)."}), runs({U"plo", U"lot"}), true},
      // The stretch is judged whole: the overhang shares more than the shown word.
      {"LongerThanWhatIsShown", runs({U"merger with acme"}), runs({U"mergerwithacme"}), runs({U"merger", U"acme"}),
       true},
      {"ShownWhole", runs({U"mergerwithacme"}), runs({U"mergerwithacme"}), runs({U"themergerwithacmeis"}), false},
      {"NonLatin", runs({U"秘密の番号"}), runs({U"の番号"}), {}, true},
      {"NoHiddenText", {}, runs({U"anything"}), {}, false},
      {"NoOutsideText", runs({U"secret"}), {}, {}, false},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    SharedRunFinder finder(c.hidden, c.shown);
    EXPECT_EQ(finder.shares_unshown(c.outside), c.shares);
  }
}

// Text made to take the comparison past its budget: the page counts as carrying it.
TEST(SharedRuns, AComparisonThatCannotFinishFindsASharedRun) {
  const TextRun same(20'000, U'a');
  SharedRunFinder finder({same}, {same + U"b"});
  EXPECT_TRUE(finder.shares_unshown({same}));
}

// Three pages: the first redacted with a box; the second and third may be copied.
struct ReadCase {
  std::string name;
  std::vector<PageRuns> runs;
  std::vector<bool> carries;  // per page
};

TEST(HiddenRuns, APageWhoseTextCannotBeReadIsNeverNothingToSee) {
  const PageRuns hides{true, runs({U"55123456"}), {}};
  const PageRuns unread{false, {}, {}};
  const PageRuns overhang{true, runs({U"12345"}), runs({U"body"})};
  const PageRuns overhang_shown{true, runs({U"12345"}), runs({U"x12345x"})};
  const PageRuns inside_only{true, {}, runs({U"55123456"})};
  const PageRuns plain{true, {}, runs({U"other"})};
  const ReadCase cases[] = {
      {"Readable", {hides, overhang, plain}, {false, true, false}},
      {"RunShownByAnotherPage", {hides, overhang, overhang_shown}, {false, false, false}},
      {"CopiedPageUnread", {hides, unread, plain}, {false, true, false}},
      // What the box hid is not known: any text outside counts, text inside does not.
      {"RedactedPageUnread", {unread, overhang_shown, inside_only}, {false, true, false}},
      // The box hid no text: there is nothing to carry.
      {"NothingHidden", {PageRuns{true, {}, {}}, unread, overhang}, {false, false, false}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PageRedactions> pages(3);
    pages[0].redacted = true;
    pages[0].boxes = {Rect{0.1f, 0.1f, 0.5f, 0.5f}};
    EXPECT_EQ(carries_hidden_runs(pages, c.runs), c.carries);
  }
}

}  // namespace
}  // namespace qm::copy
