#pragma once
// Hand-assembled PDF files: the tests and benchmarks that need objects the engine would never
// write (shared content, private keys, broken streams) spell them out and let this number them.

#include <string>
#include <vector>

namespace qm::test {

// A classic PDF of the object bodies, numbered from 1 in order, with a cross-reference table.
// `root` is the catalog's number; `info`, when positive, the document information's.
std::string assemble_pdf(const std::vector<std::string>& objects, int root = 1, int info = 0);

// A stream object of `dict` (the entries inside << >>, without /Length) and `data`.
std::string pdf_stream(const std::string& dict, const std::string& data);

}  // namespace qm::test
