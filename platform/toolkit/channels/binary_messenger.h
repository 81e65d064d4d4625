#pragma once

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_reply.h"
#include "platform/toolkit/channels/bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace korvel::toolkit::channels {

namespace detail {
struct MessengerHub;
}

// Carries byte messages between the two sides of a process (runner and app) by channel
// name. Each channel has at most one handler; a message sent on a channel reaches it with a
// reply object, and the answer comes back to the sender.
//
// Everything runs on the executor (the UI thread): handlers are called there, in the root
// zone (a message arrives like one from outside), and response handlers run there in the
// zone the message was sent from. Nothing runs inside the call that sends or answers, so a
// handler may send, answer or change handlers freely. All members are safe from any thread.
//
// A message on a channel without a handler is answered BinaryResponse::noHandler, which is
// not the empty reply (that one means "not implemented" to method channels). An exception
// escaping a handler goes to the unhandled-error handler; the reply it dropped then answers
// "unanswered". The messenger must go before its executor; replies held by workers may
// outlive both.
class BinaryMessenger {
 public:
  using MessageHandler = std::function<void(Bytes message, BinaryReply reply)>;
  // Names one registration, so that its owner clears only its own (0 = none).
  using HandlerId = std::uint64_t;

  explicit BinaryMessenger(async::Executor& executor);
  // Two linked ends, as between the runner and the app: a message sent on one end reaches
  // the handler set on the other, so both sides may handle the same channel name (the
  // runner answers the app's "start" on a channel where the app answers the runner's
  // "onData"). A message to an end that is gone is answered BinaryResponse::noHandler.
  static std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> linkedPair(
      async::Executor& executor);
  // Drops the handlers; messages and answers still in flight go nowhere.
  ~BinaryMessenger();
  BinaryMessenger(const BinaryMessenger&) = delete;
  BinaryMessenger& operator=(const BinaryMessenger&) = delete;

  // Installs (or replaces) the channel's handler; an empty handler clears it and answers 0.
  HandlerId setMessageHandler(const std::string& channel, MessageHandler handler);
  void clearMessageHandler(const std::string& channel);
  // Clears the channel's handler only while it is still registration `id`.
  bool clearMessageHandler(const std::string& channel, HandlerId id);
  bool hasMessageHandler(const std::string& channel) const;
  // Drops every handler of this end (an engine that stops); messages then find none.
  void clearAllMessageHandlers();

  // Sends `message`; onResponse runs once with the outcome.
  void send(const std::string& channel, Bytes message, BinaryResponseHandler onResponse);
  // Sends without wanting an answer: the handler still gets a reply object, and whatever it
  // answers is dropped.
  void send(const std::string& channel, Bytes message);

  async::Executor& executor() const { return _executor; }

 private:
  BinaryMessenger(async::Executor& executor, std::shared_ptr<detail::MessengerHub> hub);

  async::Executor& _executor;
  // This end's handlers, and the end whose handlers this end's messages reach (this one's
  // own when it is not linked).
  std::shared_ptr<detail::MessengerHub> _hub;
  std::shared_ptr<detail::MessengerHub> _target;
};

}  // namespace korvel::toolkit::channels
