#pragma once

// TlsHttpPeer: a small HTTPS/1.1 server for tests of clients that need exact control over
// the bytes of an answer (its head, its pace, a cut in the middle). A thread per connection;
// each request head is parsed and handed to the handler, which writes the raw answer
// through the exchange. Connections are kept for further requests unless the handler ends
// them.
//
//   TlsHttpPeer peer({.certificate = pair}, [](const PeerRequest& r, PeerExchange& x) {
//     x.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
//   });
//   connect to peer.address():peer.port() ...;   peer.connections();  peer.requests();
//
// The bind address (default 127.0.0.1) and the port (0: the system's choice) are settings.
// Stopping (or destroying) the peer ends every connection, also those a handler is writing
// to.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/backend/core/test_ca.h"

namespace korvel::testing::speed_point {

struct PeerRequest {
  std::string method;
  // As sent ("/download?bytes=10").
  std::string target;
  std::string path;
  std::string query;
  // Names in lower case.
  std::map<std::string, std::string> headers;

  std::string header(const std::string& lowerName) const;
  // The value of one query parameter; "" when absent.
  std::string queryValue(const std::string& name) const;
};

class PeerExchange {
 public:
  // False once the client is gone (or the peer stops).
  virtual bool write(std::string_view bytes) = 0;
  // Ends the connection after this answer, or at once with `reset` (a TCP reset).
  virtual void close(bool reset = false) = 0;
  // Whether the peer is stopping (handlers that wait end their waits).
  virtual bool stopping() const = 0;

 protected:
  ~PeerExchange() = default;
};

using PeerHandler = std::function<void(const PeerRequest& request, PeerExchange& exchange)>;

class TlsHttpPeer {
 public:
  struct Settings {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    backend::KeyPair certificate;
  };

  // Throws std::runtime_error when it cannot listen or use the certificate.
  TlsHttpPeer(Settings settings, PeerHandler handler);
  ~TlsHttpPeer();
  TlsHttpPeer(const TlsHttpPeer&) = delete;
  TlsHttpPeer& operator=(const TlsHttpPeer&) = delete;

  const std::string& address() const { return _settings.bindAddress; }
  int port() const { return _port; }
  // Connections accepted and request heads read so far.
  int connections() const { return _connections.load(); }
  int requests() const { return _requests.load(); }
  void stop();

 private:
  class Connection;
  void acceptLoop();
  void serve(int fd);

  Settings _settings;
  PeerHandler _handler;
  int _listenFd = -1;
  int _port = 0;
  void* _context = nullptr;  // SSL_CTX
  std::atomic<bool> _stopping{false};
  std::atomic<int> _connections{0};
  std::atomic<int> _requests{0};
  std::mutex _mutex;
  std::set<int> _open;
  std::vector<std::thread> _threads;
  std::thread _acceptor;
};

}  // namespace korvel::testing::speed_point
