#include "corpus/leak_audit.h"

#include <set>

#include "corpus/tool_run.h"

namespace qm::test {

namespace {

// Keys that only ever hold source matter a production must drop.
const std::set<std::string>& forbidden_keys() {
  static const std::set<std::string> keys = {
      "/Metadata",        // XMP: of the catalog, a page or any object
      "/Outlines",        // bookmarks
      "/Names",           // name trees: attachments, JavaScript, destinations
      "/EmbeddedFiles",   //
      "/EF",              // embedded file of a file specification
      "/AcroForm",        // interactive form
      "/XFA",             //
      "/JavaScript",      //
      "/JS",              //
      "/OpenAction",      // actions run on opening
      "/AA",              // additional actions (document, page, field)
      "/Annots",          // annotations: widgets, links, attachments, comments
      "/StructTreeRoot",  // tagged structure with the source's alternate texts
  };
  return keys;
}

// Type names (/Type or /S) of objects a production must not hold.
const std::set<std::string>& forbidden_types() {
  static const std::set<std::string> types = {"/Metadata", "/EmbeddedFile", "/Filespec", "/JavaScript",
                                              "/Outlines", "/Annot",        "/Launch",   "/SubmitForm"};
  return types;
}

void visit(const json::Value& v, const std::string& where, std::vector<std::string>& found) {
  if (v.is_array()) {
    for (const json::Value& item : v) visit(item, where, found);
    return;
  }
  if (!v.is_object()) return;
  for (const auto& [key, value] : v.items()) {
    if (forbidden_keys().count(key)) {
      // An empty annotation list carries nothing.
      if (!(key == "/Annots" && value.is_array() && value.empty())) found.push_back(where + ": " + key);
    }
    if ((key == "/Type" || key == "/S") && value.is_string() && forbidden_types().count(value.get<std::string>())) {
      found.push_back(where + ": " + key + " " + value.get<std::string>());
    }
    visit(value, where, found);
  }
}

}  // namespace

QpdfJson qpdf_json(const std::filesystem::path& path) {
  QpdfJson result;
  const ToolRun run =
      run_tool({"qpdf", "--json=2", "--json-stream-data=none", path.string()}, std::chrono::seconds(120));
  // qpdf exits with 3 for warnings; its report is still complete.
  if (!run.started || run.timed_out || (run.exit_code != 0 && run.exit_code != 3)) {
    result.error = "qpdf --json failed (exit " + std::to_string(run.exit_code) + "): " + run.err;
    return result;
  }
  auto parsed = json::parse(run.out);
  if (!parsed || !parsed->is_object()) {
    result.error = "qpdf --json printed no JSON object";
    return result;
  }
  result.json = std::move(*parsed);
  return result;
}

std::vector<std::string> carried_over(const json::Value& report) {
  std::vector<std::string> found;
  // qpdf's own summaries of the document-level features.
  if (report.contains("outlines") && report["outlines"].is_array() && !report["outlines"].empty()) {
    found.push_back("document: outline entries");
  }
  if (report.contains("attachments") && report["attachments"].is_object() && !report["attachments"].empty()) {
    found.push_back("document: attachments");
  }
  if (report.contains("acroform") && report["acroform"].is_object() && report["acroform"].value("hasacroform", false)) {
    found.push_back("document: interactive form");
  }
  // Then every object, the trailer included.
  if (!report.contains("qpdf") || !report["qpdf"].is_array() || report["qpdf"].size() < 2 ||
      !report["qpdf"][1].is_object()) {
    found.push_back("qpdf report: no object list");
    return found;
  }
  const json::Value& objects = report["qpdf"][1];
  // The engine gives every document it writes an information dictionary of its own: its name
  // as the creator and the time of writing. Anything more came from somewhere else.
  if (objects.contains("trailer") && objects["trailer"].contains("value")) {
    const json::Value& trailer = objects["trailer"]["value"];
    if (trailer.contains("/Info")) {
      const json::Value info_ref = trailer["/Info"];
      const std::string id = info_ref.is_string() ? "obj:" + info_ref.get<std::string>() : "";
      if (!objects.contains(id) || !objects[id].contains("value") || !objects[id]["value"].is_object()) {
        found.push_back("trailer: /Info that is not a dictionary object");
      } else {
        for (const auto& [key, value] : objects[id]["value"].items()) {
          const bool own = ((key == "/Creator" || key == "/Producer") && value == "u:PDFium") || key == "/CreationDate";
          if (!own) found.push_back("document information: " + key + " " + value.dump());
        }
      }
    }
  }
  for (const auto& [name, object] : objects.items()) {
    if (!object.is_object()) continue;
    if (object.contains("value")) visit(object["value"], name, found);
    if (object.contains("stream") && object["stream"].contains("dict")) visit(object["stream"]["dict"], name, found);
  }
  return found;
}

}  // namespace qm::test
