/*
 * Runs a single-thread HTTP server on the loopback interface for tests. The constructor binds a
 * port the system chooses and, unless asked to refuse, calls listen(), which starts serve() on its
 * own thread. serve() polls and accepts one connection at a time and passes it to handle(), which
 * parses the request, stores it under mutex_ and wakes wait_for(). Each connection is answered
 * with 204 and closed, or in silent mode kept in held_ until the destructor, which stops and joins
 * the thread before closing every descriptor.
 */
#include "telemetry/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace qm::test {

namespace {

// A loopback TCP socket bound to a port of the system's choosing, not listening.
int bound_socket() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets bind pick a free port; port_of reads back which one was chosen.
  addr.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) throw std::runtime_error("bind");
  return fd;
}

int port_of(int fd) {
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

// Loops because send may write only part of the data; MSG_NOSIGNAL turns a peer that has closed
// into a false return instead of a SIGPIPE.
bool send_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Bound and not yet listening, the port answers every connection with a reset: refused.
LoopbackServer::LoopbackServer(Mode mode, Start start) : mode_(mode) {
  listen_fd_ = bound_socket();
  port_ = port_of(listen_fd_);
  if (start == Start::Listening) listen();
}

void LoopbackServer::listen() {
  // A second call, or a call on a server built listening, does nothing, so the serving thread is
  // started at most once.
  if (thread_.joinable()) return;
  if (::listen(listen_fd_, 16) != 0) throw std::runtime_error("listen");
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  // Between connections serve() checks stop_ after each poll of at most 50 ms, so the join follows
  // soon after unless a connection is being read.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : held_) ::close(fd);
  ::close(listen_fd_);
}

void LoopbackServer::serve() {
  while (!stop_) {
    pollfd p{listen_fd_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // A 10 s receive limit keeps a client that sends nothing from holding the single serving
    // thread forever.
    timeval tv{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    handle(fd);
  }
}

void LoopbackServer::handle(int fd) {
  std::string data;
  char buf[4096];
  std::size_t header_end = std::string::npos;
  // Reads until the blank line that ends the headers; a client that closes or times out first
  // leaves no request recorded.
  while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      ::close(fd);
      return;
    }
    data.append(buf, static_cast<std::size_t>(n));
  }

  HttpRequest req;
  std::size_t line_end = data.find("\r\n");
  std::string request_line = data.substr(0, line_end);
  std::size_t sp1 = request_line.find(' ');
  std::size_t sp2 = request_line.find(' ', sp1 + 1);
  req.method = request_line.substr(0, sp1);
  req.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  std::size_t pos = line_end + 2;
  // Each header line is split at its first colon, leading spaces of the value are dropped, and
  // names are lower-cased, so a repeated name keeps its last value.
  while (pos < header_end) {
    std::size_t end = data.find("\r\n", pos);
    std::string line = data.substr(pos, end - pos);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      std::size_t value_start = line.find_first_not_of(' ', colon + 1);
      req.headers[lower(line.substr(0, colon))] = value_start == std::string::npos ? "" : line.substr(value_start);
    }
    pos = end + 2;
  }

  std::size_t length = 0;
  if (auto it = req.headers.find("content-length"); it != req.headers.end()) length = std::stoul(it->second);
  // The interim answer lets a client that waits for it before sending the body go on.
  if (auto it = req.headers.find("expect"); it != req.headers.end() && lower(it->second) == "100-continue") {
    send_all(fd, "HTTP/1.1 100 Continue\r\n\r\n");
  }
  // Bytes already read past the headers begin the body; the loop stops at Content-Length or when
  // the peer ends, and a request without that header keeps only what came with the headers.
  req.body = data.substr(header_end + 4);
  while (req.body.size() < length) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    req.body.append(buf, static_cast<std::size_t>(n));
  }

  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(req));
  }
  arrived_.notify_all();

  // Kept open and unanswered so that the client's own time limit decides the outcome; the
  // destructor closes it.
  if (mode_ == Mode::Silent) {
    held_.push_back(fd);
    return;
  }
  send_all(fd, "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  ::close(fd);
}

std::vector<HttpRequest> LoopbackServer::wait_for(std::size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Also returns when the limit runs out, with however many requests have arrived; the copy is
  // taken under the lock.
  arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
  return requests_;
}

}  // namespace qm::test
