/*
 * Tests how the asset server answers an app address. request_path extracts and decodes the path,
 * and resolve_key finds an embedded file through fallbacks ending at the index page.
 * content_type_for picks a media type, and page_policy appends script hashes to the configured
 * content security policy. serve combines these into one response. The EmbeddedPage fixture checks
 * the table generated into this build against the files under QM_PAGE_DIR, recomputing each script
 * hash with OpenSSL, and the Brotli decoder is checked on broken and truncated streams.
 */
#include "shell/asset_server.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "shell/app_config.h"
#include "shell/embedded_assets.h"

namespace qm::shell {
namespace {

namespace fs = std::filesystem;

// Forms a CSP hash source: the SHA-256 digest in Base64, wrapped as 'sha256-...'. The 32 digest
// bytes encode to 44 characters, so the result is 53 characters long. The 64-byte buffer holds
// those 44 characters plus the terminator EVP_EncodeBlock writes.
std::string csp_hash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(RequestPath, FollowsThePathRules) {
  // The scheme, host, query and fragment are dropped, and an empty path becomes index.html. A
  // valid escape is decoded and a malformed one is kept as written. A doubled slash leaves one
  // leading slash, and the ipc address here also maps to index.html.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"app://localhost", "index.html"},
      {"app://localhost/", "index.html"},
      {"app://localhost/index.html", "index.html"},
      {"app://localhost/a/b/?q=1#frag", "a/b"},
      {"app://localhost/_app/x.js#top", "_app/x.js"},
      {"app://localhost/%5Fapp/a%20b.js", "_app/a b.js"},
      {"app://localhost/bad%zzescape", "bad%zzescape"},
      {"app://localhost//twice", "/twice"},
      {"https://example.com/index.html", "index.html"},
      {"ipc://localhost/settings", "index.html"},
  };
  for (const auto& [address, path] : cases) EXPECT_EQ(request_path(address), path) << address;
}

// The resolve tests need only keys, so the files carry no data and the table no hashes.
EmbeddedTable paths_only(std::span<const EmbeddedFile> files) { return EmbeddedTable{files, {}, {}}; }

TEST(ResolveKey, TriesPathThenHtmlThenFolderIndexThenThePage) {
  static const EmbeddedFile files[] = {{"/index.html", nullptr, 0},
                                       {"/about.html", nullptr, 0},
                                       {"/docs/index.html", nullptr, 0},
                                       {"/a.js", nullptr, 0}};
  const EmbeddedTable table = paths_only(files);
  EmbeddedAssets assets(table);
  // Lookup tries the path as given, then with .html, then as a folder's index.html, then
  // /index.html. Table keys carry a leading slash that the request path lacks.
  EXPECT_EQ(resolve_key("a.js", assets), "/a.js");
  EXPECT_EQ(resolve_key("about", assets), "/about.html");
  EXPECT_EQ(resolve_key("docs", assets), "/docs/index.html");
  EXPECT_EQ(resolve_key("no/such/thing", assets), "/index.html");
  EXPECT_EQ(resolve_key("index.html", assets), "/index.html");
}

TEST(ResolveKey, NothingWhenThePageItselfIsMissing) {
  static const EmbeddedFile files[] = {{"/a.js", nullptr, 0}};
  const EmbeddedTable table = paths_only(files);
  // With no /index.html in the table even the last fallback fails, so the result is empty.
  EXPECT_EQ(resolve_key("b.js", EmbeddedAssets(table)), std::nullopt);
}

TEST(Serve, MissingPageAnswers500AsPlainText) {
  const EmbeddedTable empty{};
  EmbeddedAssets assets(empty);
  // An empty table cannot supply the page, so the answer is a 500 whose plain-text body names
  // index.html, with no policy attached.
  ServedFile f = serve(assets, make_app_config().policy, "app://localhost/");
  EXPECT_EQ(f.status, 500);
  EXPECT_EQ(f.content_type, "text/plain");
  EXPECT_FALSE(f.policy);
  EXPECT_NE(text(f.body).find("index.html"), std::string::npos);
}

TEST(ContentType, BytesFirstThenExtension) {
  // The PNG signature in the bytes outranks the name, so a .js key holding these bytes is still
  // image/png. With one plain byte the extension decides, and a key without one gets
  // application/octet-stream.
  const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  const Bytes plain = {'x'};
  EXPECT_EQ(content_type_for("/favicon.png", png), "image/png");
  EXPECT_EQ(content_type_for("/misnamed.js", png), "image/png");
  const std::pair<std::string_view, std::string_view> by_name[] = {
      {"/index.html", "text/html"}, {"/_app/a.js", "text/javascript"},
      {"/_app/a.css", "text/css"},  {"/_app/version.json", "application/json"},
      {"/x.svg", "image/svg+xml"},  {"/noext", "application/octet-stream"},
  };
  for (const auto& [key, type] : by_name) EXPECT_EQ(content_type_for(key, plain), type) << key;
}

TEST(PagePolicy, AddsScriptSourcesWithSelfFirst) {
  // Hashes are appended to script-src. A policy without that directive gets one at the end, and in
  // a policy that has one, 'self' is put first and a hash already present is not repeated.
  const std::vector<std::string> hashes = {"'sha256-A'", "'sha256-B'"};
  struct Case {
    std::string_view configured, expected;
  } cases[] = {
      {"default-src 'self'; style-src 'self' 'unsafe-inline'",
       "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-A' 'sha256-B'"},
      {"script-src 'wasm-unsafe-eval'; img-src data:",
       "script-src 'self' 'wasm-unsafe-eval' 'sha256-A' 'sha256-B'; img-src data:"},
      {"script-src 'self' 'sha256-A'", "script-src 'self' 'sha256-A' 'sha256-B'"},
  };
  for (const Case& c : cases) EXPECT_EQ(page_policy(c.configured, hashes), c.expected) << c.configured;
}

TEST(PagePolicy, ConfiguredPolicyGetsScriptSrcAndKeepsStyleSrc) {
  const std::string policy = page_policy(make_app_config().policy, {"'sha256-X'"});
  EXPECT_EQ(policy,
            "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: http://ipc.localhost; script-src 'self' 'sha256-X'");
}

// The table generated from the page this build embeds.
class EmbeddedPage : public ::testing::Test {
 protected:
  // Built on the table generated into this build, whose files are compared byte for byte with the
  // page directory named by QM_PAGE_DIR.
  EmbeddedAssets assets{embedded_table()};
  fs::path dir{QM_PAGE_DIR};
};

TEST_F(EmbeddedPage, EveryFileDecodesToItsBuiltBytes) {
  ASSERT_FALSE(embedded_table().files.empty());
  for (const EmbeddedFile& f : embedded_table().files) {
    auto bytes = assets.get(f.path);
    ASSERT_TRUE(bytes.ok()) << f.path << ": " << bytes.error();
    ASSERT_TRUE(*bytes);
    // substr(1) drops the key's leading slash so the key becomes a path under the page directory.
    EXPECT_EQ(text(**bytes), read_file(dir / std::string(f.path.substr(1)))) << f.path;
  }
}

TEST_F(EmbeddedPage, EveryModuleHashIsListedSorted) {
  std::vector<std::string> expected;
  // Every .js and .mjs file under the page, hashed and sorted, must equal the table's list
  // exactly.
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string ext = entry.path().extension().string();
    if (entry.is_regular_file() && (ext == ".js" || ext == ".mjs"))
      expected.push_back(csp_hash(read_file(entry.path())));
  }
  std::sort(expected.begin(), expected.end());
  const auto& listed = embedded_table().script_hashes;
  EXPECT_EQ(std::vector<std::string>(listed.begin(), listed.end()), expected);
  for (const std::string& h : expected) EXPECT_EQ(h.size(), 53u);
}

TEST_F(EmbeddedPage, IndexInlineBootstrapHashIsAppliedToThePage) {
  const std::string html = read_file(dir / "index.html");
  const std::size_t open = html.find("<script>");
  ASSERT_NE(open, std::string::npos);
  // 8 is the length of <script>, so start is the first byte of the inline script, which runs up to
  // the closing tag.
  const std::size_t start = open + 8;
  const std::string inline_hash = csp_hash(std::string_view(html).substr(start, html.find("</script>", start) - start));
  // For /index.html the table's hashes are followed by the inline script's hash, making one more
  // than the table lists, while any other page gets only the table's hashes.
  std::vector<std::string> hashes = assets.hashes_for("/index.html");
  EXPECT_EQ(hashes.back(), inline_hash);
  EXPECT_EQ(hashes.size(), embedded_table().script_hashes.size() + 1);
  EXPECT_EQ(assets.hashes_for("/other.html").size(), embedded_table().script_hashes.size());
}

TEST_F(EmbeddedPage, RootUnknownAndIndexAllServeThePageWithPolicy) {
  const std::string policy = make_app_config().policy;
  const std::string page = read_file(dir / "index.html");
  // The root, the index and an unknown path with a query all fall back to the same page. Each is
  // served as HTML under the policy built from the index's hashes, which keeps the configured
  // style-src.
  for (std::string_view address : {"app://localhost/", "app://localhost/index.html", "app://localhost/no/such?x=1"}) {
    ServedFile f = serve(assets, policy, address);
    EXPECT_EQ(f.status, 200) << address;
    EXPECT_EQ(f.content_type, "text/html") << address;
    EXPECT_EQ(text(f.body), page) << address;
    ASSERT_TRUE(f.policy) << address;
    EXPECT_EQ(*f.policy, page_policy(policy, assets.hashes_for("/index.html")));
    EXPECT_NE(f.policy->find("style-src 'self' 'unsafe-inline'"), std::string::npos);
  }
}

TEST_F(EmbeddedPage, FaviconIsPngWithoutPolicy) {
  // Unlike the page, the favicon is served with no policy attached.
  ServedFile f = serve(assets, make_app_config().policy, "app://localhost/favicon.png");
  EXPECT_EQ(f.status, 200);
  EXPECT_EQ(f.content_type, "image/png");
  EXPECT_FALSE(f.policy);
}

TEST(BrotliDecode, BrokenStreamsAreErrors) {
  const unsigned char garbage[] = {0xff, 0xff, 0xff, 0xff};
  // Four 0xff bytes are not a valid stream, and half of a valid embedded file ends mid-stream, so
  // both must fail while the whole file decodes.
  EXPECT_FALSE(brotli_decode(garbage, sizeof garbage).ok());
  // A valid stream cut short.
  const EmbeddedFile& first = embedded_table().files.front();
  EXPECT_FALSE(brotli_decode(first.data, first.size / 2).ok());
  EXPECT_TRUE(brotli_decode(first.data, first.size).ok());
}

}  // namespace
}  // namespace qm::shell
