#include "platform/toolkit/channels/binary_messenger.h"

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/async/zone.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace korvel::toolkit::channels {

namespace {

// Misuse of a reply is a programming error of the handler: it goes to the unhandled-error
// handler, never to the sender and never as an exception into the caller's code.
void reportMisuse(const std::string& what) {
  try {
    async::reportUnhandledError(std::make_exception_ptr(async::StateError(what)), "channel reply");
  } catch (...) {
    // A failing report must not turn a reply's destructor into a crash.
  }
}

}  // namespace

namespace detail {

// What the messenger, its pending work and every outstanding reply share. The messenger
// closes it when it goes, so late answers from workers post nothing.
struct MessengerHub {
  struct Registration {
    BinaryMessenger::HandlerId id = 0;
    std::shared_ptr<const BinaryMessenger::MessageHandler> handler;
  };

  explicit MessengerHub(async::Executor& e) : executor(&e) {}

  // Posts fn to the executor, running inside `zone`, while the messenger lives; false when
  // it is gone and fn was dropped.
  bool post(const async::Zone& zone, std::function<void()> fn) {
    std::lock_guard lock(mutex);
    if (open) executor->postInZone(zone, std::move(fn));
    return open;
  }
  bool isOpen() {
    std::lock_guard lock(mutex);
    return open;
  }
  std::shared_ptr<const BinaryMessenger::MessageHandler> handlerFor(const std::string& channel) {
    std::lock_guard lock(mutex);
    auto it = handlers.find(channel);
    return it == handlers.end() ? nullptr : it->second.handler;
  }

  // Recursive: an executor that is shutting down drops posted work inside post(), and the
  // reply state that work held then posts (its "unanswered") from within post().
  std::recursive_mutex mutex;
  bool open = true;
  async::Executor* executor;
  std::unordered_map<std::string, Registration> handlers;
  BinaryMessenger::HandlerId nextId = 1;
};

// The one answer of one message, shared by all copies of its BinaryReply.
struct ReplyState {
  ReplyState(std::shared_ptr<MessengerHub> h, std::string c, BinaryResponseHandler r, async::Zone z)
      : hub(std::move(h)), channel(std::move(c)), onResponse(std::move(r)), zone(std::move(z)) {}

  ~ReplyState() {
    if (answered.load() || !onResponse || !hub->isOpen()) return;
    reportMisuse("the reply to a message on channel " + channel + " was dropped without an answer");
    deliver(BinaryResponse::unanswered());
  }

  // Delivers the first answer; refuses (and reports) any later one.
  bool answer(BinaryResponse response) {
    if (answered.exchange(true)) {
      reportMisuse("the reply to a message on channel " + channel +
                   " was answered twice; the second answer was dropped");
      return false;
    }
    deliver(std::move(response));
    return true;
  }

  void deliver(BinaryResponse response) {
    if (!onResponse) return;
    hub->post(zone, [fn = std::move(onResponse), r = std::move(response)]() mutable {
      fn(std::move(r));
    });
  }

  std::shared_ptr<MessengerHub> hub;
  std::string channel;
  BinaryResponseHandler onResponse;  // empty when the sender wants no answer
  async::Zone zone;                  // the sender's, for its response handler
  std::atomic<bool> answered{false};
};

}  // namespace detail

bool BinaryReply::send(Bytes reply) const {
  if (!_state) {
    reportMisuse("an answer was given on an empty reply object");
    return false;
  }
  return _state->answer(BinaryResponse::reply(std::move(reply)));
}

bool BinaryReply::answered() const { return _state && _state->answered.load(); }

const std::string& BinaryReply::channel() const {
  static const std::string none;
  return _state ? _state->channel : none;
}

BinaryMessenger::BinaryMessenger(async::Executor& executor)
    : BinaryMessenger(executor, std::make_shared<detail::MessengerHub>(executor)) {}

BinaryMessenger::BinaryMessenger(async::Executor& executor, std::shared_ptr<detail::MessengerHub> hub)
    : _executor(executor), _hub(hub), _target(std::move(hub)) {}

std::pair<std::unique_ptr<BinaryMessenger>, std::unique_ptr<BinaryMessenger>> BinaryMessenger::linkedPair(
    async::Executor& executor) {
  std::unique_ptr<BinaryMessenger> first(new BinaryMessenger(executor));
  std::unique_ptr<BinaryMessenger> second(new BinaryMessenger(executor));
  first->_target = second->_hub;
  second->_target = first->_hub;
  return {std::move(first), std::move(second)};
}

BinaryMessenger::~BinaryMessenger() {
  std::unordered_map<std::string, detail::MessengerHub::Registration> dropped;
  {
    std::lock_guard lock(_hub->mutex);
    _hub->open = false;
    dropped.swap(_hub->handlers);
  }
  // The handlers (and what they hold) go here, outside the lock.
}

BinaryMessenger::HandlerId BinaryMessenger::setMessageHandler(const std::string& channel,
                                                              MessageHandler handler) {
  if (!handler) {
    clearMessageHandler(channel);
    return 0;
  }
  auto shared = std::make_shared<const MessageHandler>(std::move(handler));
  std::shared_ptr<const MessageHandler> previous;
  std::lock_guard lock(_hub->mutex);
  auto& registration = _hub->handlers[channel];
  previous = std::move(registration.handler);
  registration = {_hub->nextId++, std::move(shared)};
  return registration.id;
}

void BinaryMessenger::clearMessageHandler(const std::string& channel) {
  detail::MessengerHub::Registration dropped;
  std::lock_guard lock(_hub->mutex);
  auto it = _hub->handlers.find(channel);
  if (it == _hub->handlers.end()) return;
  dropped = std::move(it->second);
  _hub->handlers.erase(it);
}

bool BinaryMessenger::clearMessageHandler(const std::string& channel, HandlerId id) {
  detail::MessengerHub::Registration dropped;
  std::lock_guard lock(_hub->mutex);
  auto it = _hub->handlers.find(channel);
  if (it == _hub->handlers.end() || it->second.id != id) return false;
  dropped = std::move(it->second);
  _hub->handlers.erase(it);
  return true;
}

void BinaryMessenger::clearAllMessageHandlers() {
  std::unordered_map<std::string, detail::MessengerHub::Registration> dropped;
  {
    std::lock_guard lock(_hub->mutex);
    dropped.swap(_hub->handlers);
  }
  // The handlers (and what they hold) go here, outside the lock.
}

bool BinaryMessenger::hasMessageHandler(const std::string& channel) const {
  std::lock_guard lock(_hub->mutex);
  return _hub->handlers.contains(channel);
}

void BinaryMessenger::send(const std::string& channel, Bytes message,
                           BinaryResponseHandler onResponse) {
  auto state = std::make_shared<detail::ReplyState>(_hub, channel, std::move(onResponse),
                                                    async::Zone::current());
  // Handlers run in the root zone: the sender's context does not leak into the receiver.
  // The answer goes back through the sender's own end (state->hub), so it is delivered
  // while the sender lives, whatever became of the receiving end.
  const bool posted = _target->post(async::Zone(), [hub = _target, channel, message = std::move(message),
                                                    state]() mutable {
    std::shared_ptr<const MessageHandler> handler = hub->handlerFor(channel);
    if (!handler) {
      state->answered.store(true);
      state->deliver(BinaryResponse::noHandler());
      return;
    }
    try {
      (*handler)(std::move(message), BinaryReply(std::move(state)));
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "message handler of channel " + channel);
    }
  });
  if (!posted && !state->answered.exchange(true)) {
    state->deliver(BinaryResponse::noHandler());
  }
}

void BinaryMessenger::send(const std::string& channel, Bytes message) {
  send(channel, std::move(message), BinaryResponseHandler());
}

}  // namespace korvel::toolkit::channels
