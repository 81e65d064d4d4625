#pragma once

// CliStatusEvents: the status events of every control client that asked for them, all fed
// by one listener on the backend's status changes.
//
//   auto events = std::make_shared<CliStatusEvents>(backend);
//   if (!events->isSubscribed(7)) co_await events->subscribe(7, "e", send);   // first event sent
//   events->unsubscribe(7);                                                    // 7 closed
//
// A connection holds at most one subscription, under the request id of its "events". The
// first subscriber starts the shared listener, and with it the backend's status watch (its
// poll); the last one to go stops it, so nothing is polled for clients that have left. A
// new subscriber's first event is the status last heard while the listener runs; before
// any was heard, the subscribers that arrive share one status call. An error on the stream
// ends every subscription without a word.
//
// Runs on the app's event loop.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/services/control/cli_control_backend.h"
#include "app/services/control/cli_records.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/stream.h"

namespace korvel::app {

class CliStatusEvents : public std::enable_shared_from_this<CliStatusEvents> {
 public:
  // Writes one event line (without its line feed) to the subscriber's connection.
  using Send = std::function<void(const std::string& line)>;

  explicit CliStatusEvents(std::shared_ptr<CliControlBackend> backend);
  ~CliStatusEvents();
  CliStatusEvents(const CliStatusEvents&) = delete;
  CliStatusEvents& operator=(const CliStatusEvents&) = delete;

  // Subscribes the connection (which must not be subscribed yet); completes once its first
  // event was sent, or when it was unsubscribed before that. Fails as the status call for
  // the first event failed, and then leaves no subscription.
  toolkit::async::Future<void> subscribe(std::int64_t connection, std::string requestId, Send send);
  void unsubscribe(std::int64_t connection);
  void clear();

  bool isSubscribed(std::int64_t connection) const { return _subscribers.contains(connection); }
  std::size_t subscriberCount() const { return _subscribers.size(); }
  // Whether the shared listener runs.
  bool listening() const { return _listener.isActive(); }

 private:
  struct Subscriber {
    std::string requestId;
    Send send;
    // Set until the first event went out.
    std::optional<toolkit::async::Completer<void>> waiting;
  };

  void startListening();
  void stopWhenNobodyListens();
  void askFirstStatus();
  void onStatus(const CliStatus& status);
  void onFirstStatus(const toolkit::async::Future<CliStatus>& answer, std::uint64_t period, std::uint64_t heardBefore);
  // Sends `status` to every subscriber still waiting for its first event.
  void sendFirst(const CliStatus& status);
  static void send(const Subscriber& subscriber, const CliStatus& status);

  std::shared_ptr<CliControlBackend> _backend;
  std::map<std::int64_t, Subscriber> _subscribers;
  toolkit::async::StreamSubscription _listener;
  // The status last heard while the listener runs.
  std::optional<CliStatus> _latest;
  // Statuses heard from the stream: a first status asked before the latest is older.
  std::uint64_t _heard = 0;
  // Each run of the listener; an answer asked in an earlier run is not used.
  std::uint64_t _period = 0;
  bool _asking = false;
};

}  // namespace korvel::app
