#pragma once

// TcpListener: a listening TCP socket on the executor's fd watch.
//
//   auto listener = TcpListener::bind(executor, {IpAddress::anyV4(), 8080});  // throws SocketException
//   listener->start([](std::shared_ptr<TcpStream> client) { ... },
//                   [](std::error_code error) { /* accept failed; the listener goes on */ });
//   listener->localAddress().port;       // the port it got (the system's choice for port 0)
//   listener->close();
//
// Accepted streams are non-blocking and not yet read: the accept handler calls listen().
// An accept failure that is not momentary (no descriptors left, no memory) pauses
// accepting for a short while instead of spinning on the level-triggered watch.

#include <functional>
#include <memory>
#include <system_error>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::toolkit::io::net {

class TcpListener {
 public:
  using AcceptHandler = std::function<void(std::shared_ptr<TcpStream>)>;
  using ErrorHandler = std::function<void(std::error_code)>;

  static constexpr time::Duration kAcceptRetry = std::chrono::milliseconds(100);

  static std::unique_ptr<TcpListener> bind(async::Executor& executor, SocketAddress at, int backlog = 128);

  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  void start(AcceptHandler onAccept, ErrorHandler onError = nullptr);
  void close();
  bool isOpen() const { return _fd >= 0; }
  const SocketAddress& localAddress() const { return _local; }

 private:
  TcpListener(async::Executor& executor, int fd);
  void watch();
  void acceptReady();

  async::Executor& _executor;
  int _fd = -1;
  SocketAddress _local;
  async::Executor::WatchId _watch = 0;
  async::Executor::TimerId _retry = 0;
  AcceptHandler _onAccept;
  ErrorHandler _onError;
  // Lets a posted retry see that the listener is gone.
  std::shared_ptr<TcpListener*> _self;
};

}  // namespace korvel::toolkit::io::net
