#pragma once

#include "platform/toolkit/channels/bytes.h"

#include <functional>
#include <memory>
#include <string>

namespace korvel::toolkit::channels {

namespace detail {
struct ReplyState;
}

// What the sender of a message gets back.
struct BinaryResponse {
  enum class Kind {
    reply,       // the handler answered `bytes` (the empty reply included)
    noHandler,   // nothing is registered for the channel
    unanswered,  // the handler dropped its reply object without answering
  };

  Kind kind = Kind::reply;
  Bytes bytes;

  static BinaryResponse reply(Bytes b) { return {Kind::reply, std::move(b)}; }
  static BinaryResponse noHandler() { return {Kind::noHandler, {}}; }
  static BinaryResponse unanswered() { return {Kind::unanswered, {}}; }
};

// Runs on the messenger's executor thread, in the zone the message was sent from.
using BinaryResponseHandler = std::function<void(BinaryResponse)>;

// The reply object a message handler answers through, exactly once.
//
// Copies share one answer, so a reply can travel inside std::function callbacks and be
// handed to a worker thread; send() is safe from any thread, and the sender's response
// handler always runs later on the executor thread. A second answer is refused: send()
// answers false and the misuse goes to the unhandled-error handler as a StateError; nothing
// more reaches the sender. When the last copy goes without an answer the sender gets
// BinaryResponse::unanswered (reported the same way), so no caller waits forever on a
// forgotten reply. Once the messenger is destroyed, answers go nowhere.
class BinaryReply {
 public:
  // An empty reply: send() refuses.
  BinaryReply() = default;

  // Answers with `reply`; true when this was the answer.
  bool send(Bytes reply) const;
  // Whether an answer was given (by any copy).
  bool answered() const;
  bool valid() const { return _state != nullptr; }
  // The channel the message came on ("" for an empty reply).
  const std::string& channel() const;

 private:
  friend class BinaryMessenger;
  explicit BinaryReply(std::shared_ptr<detail::ReplyState> state) : _state(std::move(state)) {}

  std::shared_ptr<detail::ReplyState> _state;
};

}  // namespace korvel::toolkit::channels
