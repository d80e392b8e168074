#include "telemetry/connect_attempts.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdlib>

namespace qm::test {
namespace {

std::atomic<int> watched_port{0};
std::atomic<int> attempts{0};

}  // namespace

ConnectAttempts::ConnectAttempts(int port) {
  attempts = 0;
  watched_port = port;
}

ConnectAttempts::~ConnectAttempts() { watched_port = 0; }

int ConnectAttempts::count() const { return attempts.load(); }

}  // namespace qm::test

// Found before the C library's own by every library of the program, which calls it through
// the dynamic linker.
extern "C" int connect(int fd, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const Connect system_connect = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
  if (!system_connect) std::abort();
  const int port = qm::test::watched_port.load();
  if (port != 0 && address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in) &&
      ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port) == port) {
    ++qm::test::attempts;
  }
  return system_connect(fd, address, length);
}
