#pragma once

// The node side of protocol 2: the sessions one node process keeps, each joined by the
// carriers that name its id. Every carrier begins with its handshake here: the client's
// hello, the node's settings (or a session error: 64 for a session this node does not
// know, 65 for one that does not match the hello), the client's fReady; a first carrier
// creates its session, a joining one joins it.
//
//   Node2 node(rt);
//   co_await node.serveCarrier(carrier, settings);   // for every carrier, on rt's thread

#include "lib/runtime/conn.h"
#include "lib/runtime/error.h"
#include "lib/runtime/runtime.h"
#include "testing/draxo_node/node/node_settings.h"

#include <asio/awaitable.hpp>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace korvel::testing::draxo_node {

class Session2;

class Node2 {
 public:
  // Everything of the node runs on `rt`, which must have one thread.
  explicit Node2(runtime::Runtime& rt) : _rt(rt) {}
  ~Node2();
  Node2(const Node2&) = delete;
  Node2& operator=(const Node2&) = delete;

  // Serves one carrier: its handshake, then its frames for the session it created or
  // joined, until the carrier or the session ends. Answers why the carrier ended: the
  // handshake's refusal or error, or the session's end.
  asio::awaitable<runtime::Error> serveCarrier(std::shared_ptr<runtime::Conn> carrier, NodeSettings settings);

  // Sessions running now.
  std::size_t sessions() const { return _sessions->size(); }
  // Credit probes the running sessions sent (on the node's runtime): a stream of theirs
  // waited for the client's grant until the first probe was due.
  std::uint64_t creditProbesSent() const;

 private:
  using SessionMap = std::map<std::string, std::shared_ptr<Session2>>;

  runtime::Runtime& _rt;
  // Shared with the sessions, which take themselves out when they end.
  std::shared_ptr<SessionMap> _sessions = std::make_shared<SessionMap>();
};

}  // namespace korvel::testing::draxo_node
