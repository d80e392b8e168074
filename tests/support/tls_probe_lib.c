/* A library with thread-local storage of its own, loaded with dlopen by tls_probe.cpp: each
 * thread's block of it then comes from malloc when the thread first uses it, as the PDF
 * engine's does. */
#include <stdint.h>
#include <stdlib.h>

__thread void* kept[4];

/* Fills the calling thread's block and gives its address, disguised so that no stack holds a
 * pointer to the block. */
uintptr_t tls_probe_touch(void) {
  kept[0] = malloc(100);
  return (uintptr_t)kept ^ 0x5a5a5a5a5a5a5a5aull;
}
