/*
 * Locates the engine library beside the installed application or the executable and opens it with
 * the dynamic loader. It resolves every function in the engine's table by name, then publishes one
 * process-wide Engine after initializing the library. init drives the search and loading, and
 * engine() and bound_engine() read the published pointer. Engine::mutex serializes every engine
 * call.
 */
#include "pdf/pdfium_binding.h"

#include <dlfcn.h>
#include <unistd.h>

#include <mutex>

#include "core/panic.h"

namespace qm::pdf {

#ifdef __APPLE__
const char* const kEngineFileName = "libpdfium.dylib";
#else
const char* const kEngineFileName = "libpdfium.so";
#endif

namespace {

std::once_flag g_bind_once;
const Engine* g_engine = nullptr;  // set once, never cleared; the library is never unloaded

// GCC says a sanitizer is on through these macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QM_SANITIZED 1
#endif
#endif

int dlopen_flags() {
  // RTLD_LOCAL keeps the engine's symbols out of the lookups made for libraries loaded later.
  int flags = RTLD_LAZY | RTLD_LOCAL;
#if defined(__linux__) && !defined(QM_SANITIZED)
  // The engine carries its own FreeType; without deep binding its calls would resolve to the
  // system copy that GTK has loaded. The sanitizers refuse deep binding, and the sanitizer
  // builds have no GTK in the process.
  flags |= RTLD_DEEPBIND;
#endif
  return flags;
}

}  // namespace

// A function-local static is constructed on first use, so it exists before any engine call,
// whatever the order of static initialization.
std::mutex& Engine::mutex() {
  static std::mutex m;
  return m;
}

const Engine* bound_engine() { return g_engine; }

const Engine& engine() {
  if (!g_engine) throw Panic("pdfium::init must run at startup");
  return *g_engine;
}

std::optional<std::filesystem::path> executable_dir() {
  std::error_code ec;
  // Resolves the /proc link to the running binary; where /proc is absent, the error yields no
  // folder.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

std::optional<std::filesystem::path> default_resource_dir() {
  auto exe = executable_dir();
  if (!exe) return std::nullopt;
  return *exe / "../lib/quillmark";
}

std::vector<std::filesystem::path> engine_folder_candidates(const std::optional<std::filesystem::path>& resource_dir,
                                                            const std::optional<std::filesystem::path>& exe_dir) {
  std::vector<std::filesystem::path> out;
  if (resource_dir) out.push_back(*resource_dir / "resources");
  if (exe_dir) {
    out.push_back(*exe_dir / "../lib");
    out.push_back(*exe_dir);
  }
  return out;
}

std::optional<std::filesystem::path> find_engine_folder(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& dir : candidates) {
    std::error_code ec;
    const auto st = std::filesystem::status(dir / kEngineFileName, ec);
    if (!ec && std::filesystem::exists(st)) return dir;
  }
  return std::nullopt;
}

Result<PdfiumApi> load_engine_library(const std::string& path) {
  // c_str would stop at the NUL and name a different, shorter path.
  if (path.find('\0') != std::string::npos) return fail("the library path holds a NUL byte");
  void* handle = ::dlopen(path.c_str(), dlopen_flags());
  if (!handle) {
    const char* message = ::dlerror();
    // dlerror can return null, so a fallback message names the path instead.
    return fail(message ? message : "the dynamic loader could not open " + path);
  }
  PdfiumApi api;
// Binds each function by its name; at the first one missing, the library is closed again and that
// name is reported.
#define QM_PDFIUM_BIND(name, ret, params)                             \
  api.name = reinterpret_cast<ret(*) params>(::dlsym(handle, #name)); \
  if (!api.name) {                                                    \
    ::dlclose(handle);                                                \
    return fail("the library " + path + " has no function " #name);   \
  }
  QM_PDFIUM_FUNCTIONS(QM_PDFIUM_BIND)
#undef QM_PDFIUM_BIND
  return api;
}

Result<void> init(const std::optional<std::filesystem::path>& resource_dir) {
  auto folder = find_engine_folder(engine_folder_candidates(resource_dir, executable_dir()));
  // The search runs before this check, so a repeated call still searches the file system before
  // returning.
  if (g_engine) return {};

  const std::string bare = kEngineFileName;
  // A bare name leaves the search to the dynamic loader's own paths.
  Result<PdfiumApi> attempt = load_engine_library(folder ? (*folder / kEngineFileName).string() : bare);
  if (!attempt.ok()) attempt = load_engine_library(bare);
  if (!attempt.ok()) return fail("Could not load the PDF engine: " + attempt.error());

  const PdfiumApi api = attempt.value();
  // FPDF_InitLibrary runs before g_engine is set, so engine() never hands out an uninitialized
  // engine; the Engine is never freed.
  std::call_once(g_bind_once, [&] {
    auto* bound = new Engine(api);
    bound->FPDF_InitLibrary();
    g_engine = bound;
  });
  return {};
}

}  // namespace qm::pdf
