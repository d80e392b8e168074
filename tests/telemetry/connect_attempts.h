#pragma once
// Counts this process's attempts to connect to one loopback port. The test program stands in
// for the system's connect (libcurl's calls reach it first) and passes every call on; a
// request that was refused and then tried again shows as a second attempt.

namespace qm::test {

class ConnectAttempts {
 public:
  // Counts from now on the attempts to reach `port`; one counter at a time.
  explicit ConnectAttempts(int port);
  ~ConnectAttempts();
  ConnectAttempts(const ConnectAttempts&) = delete;
  ConnectAttempts& operator=(const ConnectAttempts&) = delete;

  int count() const;
};

}  // namespace qm::test
