#pragma once
// A minimal HTTP/1.1 server on 127.0.0.1 for the usage-count tests: it records every request
// and answers 204, or in silent mode never answers, so that a sender's time-out can be seen.
// It can also hold its port refusing connections until told to listen, so that a refused
// request and a later one meet the same address.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::test {

struct HttpRequest {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

class LoopbackServer {
 public:
  enum class Mode { Answer, Silent };
  enum class Start { Listening, Refusing };
  explicit LoopbackServer(Mode mode = Mode::Answer, Start start = Start::Listening);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Starts accepting on a server made refusing; the port stays the same.
  void listen();

  // The requests received so far, once `count` have arrived or the wait ran out.
  std::vector<HttpRequest> wait_for(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20));

 private:
  void serve();
  void handle(int fd);

  Mode mode_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<HttpRequest> requests_;
  std::vector<int> held_;  // silent mode: connections kept open unanswered
  std::thread thread_;
};

}  // namespace qm::test
