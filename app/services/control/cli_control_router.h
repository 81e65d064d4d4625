#pragma once

// CliControlRouter: reads each request line of a control client, runs the matching command
// of the backend and writes the reply line back through that client's send function.
//
//   auto router = std::make_shared<CliControlRouter>(backend);
//   router->open(7, [](std::string line) { write(7, line); });   // each line ends in "\n"
//   co_await router->handleLine(7, R"({"id":1,"method":"status"})");
//   router->close(7);                                             // ends its subscription
//
// Lines of different clients, and of different chunks of one client, are handled
// concurrently: a reply goes out when its command is done, so clients match replies by id.
// An "events" request is answered by status events (carrying its id) until the connection
// closes or the router closes it. A connection has one subscription: a later "events" on it
// changes nothing and is answered ok at once. Every subscription is fed by one listener on
// the backend's status changes (cli_status_events.h).
//
// Runs on the app's event loop. Work in flight keeps the router alive; a reply finished
// after its connection closed is dropped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/services/control/cli_connect_request.h"
#include "app/services/control/cli_control_backend.h"
#include "app/services/control/cli_status_events.h"
#include "app/services/control/wire/cli_request.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/stream.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using CliSendLine = std::function<void(std::string line)>;

namespace detail {

// One open control client: where its replies go.
struct CliConnection {
  std::int64_t id = 0;
  CliSendLine send;
  bool open = true;

  // Writes one reply (a line feed appended) while the connection is open.
  void sendReply(const std::string& text) const;
};

}  // namespace detail

class CliControlRouter : public std::enable_shared_from_this<CliControlRouter> {
 public:
  static constexpr const char* kNotJson = "request is not JSON";
  static constexpr const char* kOverlong = "the request line is longer than 1048576 bytes and was dropped";

  // `version`: the app's version text for "version"; empty: the client identity's.
  explicit CliControlRouter(std::shared_ptr<CliControlBackend> backend, std::function<std::string()> version = {});

  void open(std::int64_t connection, CliSendLine send);
  void close(std::int64_t connection);
  void closeAll();
  bool knows(std::int64_t connection) const { return _connections.contains(connection); }
  // How many status subscriptions the connection holds: 0 or 1 (0 when unknown).
  std::size_t subscriptionCount(std::int64_t connection) const;
  const CliStatusEvents& statusEvents() const { return *_events; }

  // Handles one request line of the connection; completes once its reply was sent (for
  // "events": once the subscription is in place). Never fails.
  toolkit::async::Future<void> handleLine(std::int64_t connection, std::string line);
  // Tells the connection that one of its lines was too long and dropped.
  void sendOverlongLineFailure(std::int64_t connection);

  // The refusal message of a method the app will not serve over this channel; none for
  // every other method.
  static std::optional<std::string> refusalMessage(std::string_view method);
  // The checked parameters of "connect"; throws CliError for the first refused one.
  static CliConnectRequest _readConnectParams(const CliRequest& request);

 private:
  static toolkit::async::Task<> handleTask(std::shared_ptr<CliControlRouter> self,
                                           std::shared_ptr<detail::CliConnection> connection, std::string line);
  // The reply's data; none when the command answers by itself (a first "events").
  static toolkit::async::Task<std::optional<json::Json>> _dispatch(std::shared_ptr<CliControlRouter> self,
                                                                   std::shared_ptr<detail::CliConnection> connection,
                                                                   CliRequest request);
  // None once the subscription sent its first event; the reply's data when the connection
  // was subscribed already.
  static toolkit::async::Task<std::optional<json::Json>> _subscribe(std::shared_ptr<CliControlRouter> self,
                                                                    std::shared_ptr<detail::CliConnection> connection,
                                                                    std::string requestId);
  [[noreturn]] static void _refuse(const std::string& method);

  std::shared_ptr<CliControlBackend> _backend;
  std::function<std::string()> _version;
  std::map<std::int64_t, std::shared_ptr<detail::CliConnection>> _connections;
  std::shared_ptr<CliStatusEvents> _events;
};

}  // namespace korvel::app
