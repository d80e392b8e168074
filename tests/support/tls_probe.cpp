// A sanitized program's leak check at exit survives a thread whose block of a dlopen'ed
// library's thread-local storage starts 16 bytes into a page (core/sanitizer_defaults.cpp says
// why that once ended every such program with "Tracer caught signal 11"). Where the block lands
// depends on the allocations before it, so this program makes them: in a new thread it takes
// blocks of the same size until the next one starts 16 bytes into a page, then has the library
// take its block there, and ends while that thread still runs. Exit status 0 when the block
// landed there and the leak check at exit finished, 3 when the block landed elsewhere (the
// probe proved nothing), anything else from the sanitizer.
// Usage: qm-tls-probe LIBRARY
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uintptr_t kDisguise = 0x5a5a5a5a5a5a5a5aull;
std::uintptr_t (*touch)() = nullptr;
pthread_mutex_t held_until_exit = PTHREAD_MUTEX_INITIALIZER;
std::atomic<std::uintptr_t> disguised_block{0};

void* take_block_at_page_offset_16(void*) {
  std::vector<void*> taken;
  taken.reserve(1 << 16);
  while (taken.size() + 2 <= taken.capacity()) {
    void* a = std::malloc(32);
    void* b = std::malloc(32);
    taken.push_back(a);
    taken.push_back(b);
    const auto next = reinterpret_cast<std::uintptr_t>(b) * 2 - reinterpret_cast<std::uintptr_t>(a);
    if (next % 4096 == 16) break;
  }
  disguised_block = touch();
  // Runs on through the leak check at exit, so that the check reads its blocks.
  pthread_mutex_lock(&held_until_exit);
  for (void* p : taken) std::free(p);
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qm-tls-probe LIBRARY\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW);
  if (library == nullptr) {
    std::fprintf(stderr, "%s\n", dlerror());
    return 2;
  }
  touch = reinterpret_cast<std::uintptr_t (*)()>(dlsym(library, "tls_probe_touch"));
  if (touch == nullptr) return 2;
  pthread_mutex_lock(&held_until_exit);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, take_block_at_page_offset_16, nullptr) != 0) return 2;
  while (disguised_block == 0) usleep(1000);
  const std::uintptr_t offset = (disguised_block ^ kDisguise) % 4096;
  std::printf("the library's block starts %#lx bytes into a page\n", static_cast<unsigned long>(offset));
  return offset == 16 ? 0 : 3;
}
