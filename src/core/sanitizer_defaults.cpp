// The settings of AddressSanitizer in every program of a sanitized build (QM_SANITIZE):
// src/CMakeLists.txt compiles this file into each program that links qm_core, and into no
// other build. ASAN_OPTIONS set by hand still overrides each one.
//
// intercept_tls_get_addr=0. The runtime (GCC 12's libasan on Debian 12) watches
// __tls_get_addr to learn where each thread's block of a dlopen'ed library's thread-local
// storage lies (here the PDF engine's), so that the leak check can scan it. It guesses the
// block's extent with a rule for glibc 2.19: a block starting 16 bytes into a page is taken to
// follow a 16-byte header of glibc's own holding its start and size. Today's glibc takes the
// block from malloc, so what lies there is the allocator's chunk header, and the block is read
// as starting somewhere like 0xd00000c11 with a size of about 128 GiB. The leak check at exit
// then reads that range in its stop-the-world thread, which dies ("Tracer caught signal 11"),
// and the program ends with status 1 instead of a leak report. Whether a block starts 16 bytes
// into a page depends only on the order of earlier allocations, so a given program, file and
// machine fail every time or never (a fresh Debian 12 machine: the corpus run of the CMYK JPEG
// file; a long-lived one: no file; tests/support/tls_probe.cpp: always, by making the
// allocations). Without the interception the leak check stays whole: the block is an ordinary
// heap block, in glibc's own table of the thread's blocks, and it is scanned like any other.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
