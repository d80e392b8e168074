#pragma once
// For test programs that interpose the C library's file calls to see or steer what the
// program does: a definition in the executable wins over the library's, and forwards to it.

#include <dlfcn.h>
#include <sys/types.h>

#include <functional>
#include <string>

namespace qm::test {

// The C library's own definition of `name`, for an interposed one to forward to.
template <typename F>
F real_function(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// The path the descriptor is open on now (it follows renames); empty when unknown.
std::string fd_path(int fd);

// Runs `body` while writes to a file whose path holds `path_part` take no byte, as on a disk
// that takes no more, and gives how many were stalled. Past a hundred of them writes go
// through again, so that a writer that tries again finishes (and its test fails) rather than
// hanging. Takes effect in a program that defines QM_TEST_INTERPOSE_WRITE.
int stalled_writes_during(std::string path_part, const std::function<void()>& body);

// For the interposed write: true when a write of `size` bytes to `fd` is to take none.
bool stall_write(int fd, size_t size);

}  // namespace qm::test

// Defines the C library's write in the test program, stalled as stalled_writes_during says.
#define QM_TEST_INTERPOSE_WRITE()                                                                        \
  extern "C" ssize_t write(int fd, const void* data, size_t size) {                                      \
    static const auto forward = qm::test::real_function<ssize_t (*)(int, const void*, size_t)>("write"); \
    return qm::test::stall_write(fd, size) ? 0 : forward(fd, data, size);                                \
  }
