#pragma once
// The engine's own reading of a corpus file's first pages, in the test program itself: what
// the commands build on, checked where their answers no longer show it. Run it only on a file
// whose commands the limited runner has seen end within their limits.

#include <string>

namespace qm::test {

// Opens the file and reads up to `page_cap` pages, from the first until one does not load:
// each page's text has its entries in order within the text, and each image has the asked
// width at most and one RGB triple per pixel. Failures are the test's; gives the open error,
// empty when the file opened.
std::string check_engine_reading(const std::string& path, int page_cap);

}  // namespace qm::test
