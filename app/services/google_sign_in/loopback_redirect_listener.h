#pragma once

// LoopbackRedirectListener: the one-shot HTTP listener on 127.0.0.1 that a browser sign-in
// is redirected to. It binds port 0 (the system picks a free one), accepts any number of
// connections while open, and reads one request from each: only the request head, at most
// kMaxRequestHeadBytes, within kRequestReadBound. Each complete request goes to the handler,
// whose answer is written back before the connection closes; a request that is too large,
// malformed or not finished in time gets an error answer (or nothing) and is closed.
//
//   auto listener = LoopbackRedirectListener::open(executor);     // throws SocketException
//   listener->serve([](const RedirectRequest& r) { return RedirectAnswer{200, "text/html", page}; });
//   std::string uri = "http://127.0.0.1:" + std::to_string(listener->port());
//   listener->close();   // drops open connections at once
//
// Runs on the executor's thread; the listener must be closed (or destroyed) before the
// executor goes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/io/net/tcp_listener.h"
#include "platform/toolkit/io/net/tcp_stream.h"

namespace korvel::app {

struct RedirectRequest {
  std::string method;  // as sent
  std::string path;    // the target's path, percent-escapes as written
  // The target's query fields, decoded, in order.
  std::vector<std::pair<std::string, std::string>> query;

  // The first value of a query field; none when absent.
  const std::string* field(std::string_view name) const;
};

struct RedirectAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
  // Extra headers ("Allow" of a 405).
  std::vector<std::pair<std::string, std::string>> headers = {};
};

class LoopbackRedirectListener {
 public:
  using Handler = std::function<RedirectAnswer(const RedirectRequest&)>;

  // A browser's request head is a few hundred bytes; anything far larger is not a redirect.
  static constexpr std::size_t kMaxRequestHeadBytes = 8192;
  // A connection that has not sent its head by then is dropped.
  static constexpr time::Duration kRequestReadBound = std::chrono::seconds(10);
  // Connections served at once; more are refused until one ends.
  static constexpr std::size_t kMaxConnections = 16;
  // How long an answer may take to leave before the connection is closed anyway.
  static constexpr time::Duration kAnswerSendBound = std::chrono::seconds(5);

  static std::unique_ptr<LoopbackRedirectListener> open(toolkit::async::Executor& executor);
  ~LoopbackRedirectListener();
  LoopbackRedirectListener(const LoopbackRedirectListener&) = delete;
  LoopbackRedirectListener& operator=(const LoopbackRedirectListener&) = delete;

  void serve(Handler handler);
  // Stops listening and drops every open connection; idempotent.
  void close();
  bool isOpen() const { return _listener && _listener->isOpen(); }
  int port() const { return _port; }

  // The answer's bytes as HTTP/1.1 with "Connection: close" (exposed for tests).
  static std::string encode(const RedirectAnswer& answer);
  // The request of a complete head; none when the request line is malformed.
  static std::optional<RedirectRequest> parseHead(std::string_view head);

 private:
  struct Connection;
  LoopbackRedirectListener(toolkit::async::Executor& executor, std::unique_ptr<toolkit::io::net::TcpListener> listener);
  void accept(std::shared_ptr<toolkit::io::net::TcpStream> stream);
  void received(const std::shared_ptr<Connection>& connection, std::span<const std::uint8_t> bytes);
  void answer(const std::shared_ptr<Connection>& connection, const RedirectAnswer& answer);
  void drop(const std::shared_ptr<Connection>& connection);
  // Takes an answered connection out of the listener's care.
  void release(const std::shared_ptr<Connection>& connection);
  // Writes the answer and closes once it left; touches nothing of the listener.
  static void send(const std::shared_ptr<Connection>& connection, const RedirectAnswer& reply);

  toolkit::async::Executor& _executor;
  std::unique_ptr<toolkit::io::net::TcpListener> _listener;
  int _port = 0;
  Handler _handler;
  std::set<std::shared_ptr<Connection>> _connections;
  // Lets callbacks that outlive the listener see that it is gone.
  std::shared_ptr<LoopbackRedirectListener*> _self;
};

}  // namespace korvel::app
