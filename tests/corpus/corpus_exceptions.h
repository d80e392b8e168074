#pragma once
// The corpus files that the suites cannot hold to the manifest's expectations, each with why:
// files the manifest's readers open and the engine (and so the app) does not or the other way
// round, files in which the engine finds no page, files the engine opens and cannot produce, files none of whose pages
// is copied, and copied pages known to differ from their source. A listed file that no longer behaves as listed fails,
// so that the list stays true.

#include <optional>
#include <string>

namespace qm::test {

// Why the engine answers an open error for the file although the manifest expects it to
// open.
std::optional<std::string> why_not_opened(const std::string& file);

// Why the engine opens the file but counts no page in it although the manifest's readers find
// some.
std::optional<std::string> why_no_page(const std::string& file);

// Why the engine opens the file although the manifest expects it not to.
std::optional<std::string> why_opened(const std::string& file);

// Why the engine opens the file but a production of it fails.
std::optional<std::string> why_not_produced(const std::string& file);

// Why every page of the file is produced as a picture, so that no page is copied.
std::optional<std::string> why_no_page_copied(const std::string& file);

// Why the text of the file's pages is not compared: pdftotext cannot read it in time.
std::optional<std::string> why_text_not_read(const std::string& file);

// Why the copy of a page (0-based) differs from its source page: a fault of the copy that is
// known and not yet mended.
std::optional<std::string> known_copy_fault(const std::string& file, int page);

}  // namespace qm::test
