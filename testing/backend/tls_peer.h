#pragma once

// TlsPeer: a bare TLS server for tests of clients that fetch a server's certificate, on a
// thread of its own, one connection at a time. Each connection gets the TLS handshake with
// the given certificate (whatever it is: expired, self-signed, for another name), then the
// peer reads until the client ends it.
//
//   std::string whyNot;
//   auto peer = TlsPeer::start({.certificate = TestCa::selfSigned(request)}, whyNot);  // null: whyNot
//   connect to 127.0.0.1:peer->port() ...;   peer->waitForHandshakes(1, 20s);  peer->serverNames();
//
// Every address is a setting: the bind address (default 127.0.0.1) and the port (0: the
// system's choice). The peer's thread counts a handshake after the client has seen its side
// complete, so a test waits on the count (the wait returns as soon as it is reached).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/backend/core/test_ca.h"

namespace korvel::testing::backend {

class TlsPeer {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    KeyPair certificate;
  };

  // Throws std::runtime_error when it cannot listen or use the certificate.
  explicit TlsPeer(Settings settings);
  // The same, answering null and the reason instead.
  static std::unique_ptr<TlsPeer> start(Settings settings, std::string& whyNot);
  ~TlsPeer();
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  int port() const { return _port; }
  const std::string& address() const { return _settings.bindAddress; }
  // Whether at least `count` handshakes completed within `bound`.
  bool waitForHandshakes(int count, std::chrono::milliseconds bound) const;
  // The server name each completed handshake carried, in order ("" for none).
  std::vector<std::string> serverNames() const;

 private:
  void run();
  void serve(int fd);

  Settings _settings;
  int _listenFd = -1;
  int _port = 0;
  void* _context = nullptr;  // SSL_CTX
  std::atomic<bool> _stopping{false};
  mutable std::mutex _mutex;
  mutable std::condition_variable _changed;
  int _handshakes = 0;
  std::vector<std::string> _serverNames;
  std::thread _thread;
};

}  // namespace korvel::testing::backend
