/*
 * Tests the shell's fixed configuration and the checks built on it. It covers the single main
 * window and page policy from make_app_config, and which operations and URLs its capability grants
 * the main window. It also covers how an IPC address yields a command name, which origin may run
 * commands, and how request bodies are parsed by content type. The remaining tests check how event
 * names are quoted into a dispatch script and sample a few pixels of the drawn window icon. Each
 * test calls its function directly with literal inputs and streams the input into the failure
 * message.
 */
#include "shell/app_config.h"

#include <gtest/gtest.h>

#include "shell/ipc_request.h"
#include "shell/logo.h"
#include "shell/page_bridge.h"

namespace qm::shell {
namespace {

TEST(AppConfig, OneMainWindowAsConfigured) {
  const AppConfig c = make_app_config();
  ASSERT_EQ(c.windows.size(), 1u);
  const WindowConfig& w = c.windows.front();
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "Quillmark");
  EXPECT_EQ(w.width, 1280);
  EXPECT_EQ(w.height, 820);
  EXPECT_EQ(w.min_width, 800);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.centered);
  EXPECT_TRUE(w.resizable);
  EXPECT_TRUE(w.file_drop);
  EXPECT_EQ(c.product.version, QM_VERSION);
  EXPECT_EQ(c.policy,
            "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: http://ipc.localhost");
}

TEST(Capability, GrantsWhatThePageUsesAndReadOnlyQueries) {
  const Capability cap = make_app_config().capability;
  for (std::string_view op :
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:dialog|open", "plugin:opener|open_path",
        "plugin:opener|open_url", "plugin:opener|reveal_item_in_dir", "plugin:window|inner_size", "plugin:window|title",
        "plugin:window|internal_toggle_maximize"}) {
    // The operation name must match exactly, since the refusing test shows that a trailing space
    // or a capital letter turns a granted operation away.
    EXPECT_TRUE(capability_allows(cap, "main", op)) << op;
  }
}

TEST(Capability, RefusesWindowChangesUnknownOperationsAndOtherWindows) {
  const Capability cap = make_app_config().capability;
  // Each entry is a window change, an ungranted plugin, a granted name with a trailing space or
  // changed case, or a bare command name. All must be refused, and a granted operation is also
  // refused for a window label other than main.
  for (std::string_view op :
       {"plugin:window|set_size", "plugin:window|set_title", "plugin:window|close", "plugin:window|set_position",
        "plugin:window|maximize", "plugin:shell|execute", "plugin:event|listen ", "plugin:Event|listen", "settings"}) {
    EXPECT_FALSE(capability_allows(cap, "main", op)) << op;
  }
  EXPECT_FALSE(capability_allows(cap, "other", "plugin:event|listen"));
}

TEST(Capability, OpenUrlScopes) {
  const Capability cap = make_app_config().capability;
  // Only http, https, mailto and tel pass, and the scheme is compared case-sensitively. A scheme
  // with nothing after it, an empty string, leading whitespace, file, javascript and ftp are all
  // refused.
  const std::pair<std::string_view, bool> cases[] = {
      {"https://example.com/", true},
      {"http://x", true},
      {"mailto:a@b.c", true},
      {"tel:+15551234", true},
      {"file:///etc/passwd", false},
      {"HTTPS://x", false},
      {"javascript:x", false},
      {"ftp://x", false},
      {"https://", false},
      {"", false},
      {" https://x", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(url_in_scope(cap, url), allowed) << url;
}

TEST(IpcRequest, CommandNameFromAddress) {
  const std::pair<std::string_view, std::optional<std::string>> cases[] = {
      {"ipc://localhost/settings", "settings"},     {"ipc://localhost/plugin%3Adialog%7Copen", "plugin:dialog|open"},
      {"ipc://localhost/doc_info?x=1", "doc_info"}, {"ipc://localhost/Settings%20", "Settings "},
      {"ipc://localhost/", std::nullopt},           {"ipc://localhost/a%00b", std::nullopt},
      {"ipc://localhost/bad%2", std::nullopt},      {"ipc://evil/settings", std::nullopt},
      {"app://localhost/settings", std::nullopt},
  };
  for (const auto& [address, name] : cases) EXPECT_EQ(command_from_address(address), name) << address;
}

TEST(IpcRequest, OnlyTheAppOriginRunsCommands) {
  // Only the exact string counts: a trailing slash, another scheme, a look-alike host, an
  // upper-case scheme, an empty string and a null pointer are all refused.
  EXPECT_TRUE(is_app_origin("app://localhost"));
  for (const char* origin : {"app://localhost/", "null", "http://localhost", "app://localhost.evil", "ipc://localhost",
                             "APP://localhost", ""}) {
    EXPECT_FALSE(is_app_origin(origin)) << origin;
  }
  EXPECT_FALSE(is_app_origin(nullptr));
}

TEST(IpcRequest, BodyForms) {
  auto bytes = read_body("application/octet-stream", Bytes{1, 2, 3});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::get<Bytes>(*bytes), (Bytes{1, 2, 3}));

  // An empty JSON body reads as an empty object, not as an error.
  auto empty = read_body("application/json", {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(std::get<json::Value>(*empty), json::Value::object());

  const std::string text = R"({"path":"/a b.pdf","page":3})";
  // A parameter after the media type, here the charset, still selects JSON parsing.
  auto object = read_body("application/json; charset=utf-8", Bytes(text.begin(), text.end()));
  ASSERT_TRUE(object.ok());
  EXPECT_EQ(std::get<json::Value>(*object)["page"], 3);

  const std::string broken = "{\"path\":";
  EXPECT_FALSE(read_body("application/json", Bytes(broken.begin(), broken.end())).ok());
}

TEST(PageBridge, EventScriptQuotesTheName) {
  EXPECT_EQ(event_dispatch_script("produce-progress", R"({"page":1})"),
            R"(window.__QUILLMARK__ && window.__QUILLMARK__.__dispatch("produce-progress", {"page":1});)");
  // The name is written as a quoted string with its quotes escaped, so script text inside it stays
  // one string argument, while the payload is inserted as given.
  EXPECT_EQ(event_dispatch_script("a\"); alert(1); (\"", "null"),
            R"(window.__QUILLMARK__ && window.__QUILLMARK__.__dispatch("a\"); alert(1); (\"", null);)");
}

TEST(Logo, WindowIconIs32By32Rgba) {
  const std::vector<std::uint8_t> px = draw_logo(32);
  ASSERT_EQ(px.size(), 4096u);
  // The buffer is row-major at four bytes a pixel, so pixel (x, y) starts at (y * 32 + x) * 4, and
  // 32 * 32 * 4 gives the 4096 bytes checked above.
  auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * 32 + x) * 4]; };
  EXPECT_EQ(at(0, 0)[3], 0);            // rounded corner: transparent
  const std::uint8_t* page = at(9, 6);  // on the white page, above the text lines
  EXPECT_EQ(page[3], 255);
  EXPECT_GT(page[0], 240);
  const std::uint8_t* bar = at(16, 17);  // the black redaction bar
  EXPECT_LT(bar[0], 20);
  const std::uint8_t* stamp = at(19, 23);  // the red stamp bar
  EXPECT_GT(stamp[0], 180);
  EXPECT_LT(stamp[1], 80);
}

}  // namespace
}  // namespace qm::shell
