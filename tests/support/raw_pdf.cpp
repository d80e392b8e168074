/*
 * Builds a classic PDF from object bodies: a header, each body numbered from 1 as "N 0 obj", a
 * cross-reference table of the byte offsets recorded while appending, and a trailer naming the
 * root and optional info objects. pdf_stream wraps data in a stream object whose /Length is
 * computed from the data.
 */
#include "support/raw_pdf.h"

#include <cstdio>

namespace qm::test {

std::string assemble_pdf(const std::vector<std::string>& objects, int root, int info) {
  // The second line's high bytes mark the file as binary to tools that sniff for it.
  std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Each offset is the byte position where "N 0 obj" begins, which is what the cross-reference
    // table must point at.
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // Entry 0 is the head of the free list with generation 65535, so three objects give the
  // subsection "0 4".
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[32];
    // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, n, a space
    // and the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  // /Size counts entry 0 as well, so it is one more than the number of objects.
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root " + std::to_string(root) + " 0 R";
  if (info > 0) out += " /Info " + std::to_string(info) + " 0 R";
  out += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::string pdf_stream(const std::string& dict, const std::string& data) {
  // /Length counts the data bytes only, not the newline that separates them from endstream.
  return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

}  // namespace qm::test
