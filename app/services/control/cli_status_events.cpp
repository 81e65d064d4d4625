#include "app/services/control/cli_status_events.h"

#include <utility>
#include <vector>

#include "app/services/control/wire/cli_response.h"

namespace korvel::app {

namespace async = toolkit::async;

CliStatusEvents::CliStatusEvents(std::shared_ptr<CliControlBackend> backend) : _backend(std::move(backend)) {}

CliStatusEvents::~CliStatusEvents() { _listener.cancel(); }

async::Future<void> CliStatusEvents::subscribe(std::int64_t connection, std::string requestId, Send sendLine) {
  if (_subscribers.contains(connection)) return async::makeReadyFuture();
  Subscriber& subscriber = _subscribers[connection];
  subscriber.requestId = std::move(requestId);
  subscriber.send = std::move(sendLine);
  if (!listening()) startListening();
  if (_latest) {
    send(subscriber, *_latest);
    return async::makeReadyFuture();
  }
  async::Completer<void> first;
  subscriber.waiting = first;
  askFirstStatus();
  return first.future();
}

void CliStatusEvents::unsubscribe(std::int64_t connection) {
  auto it = _subscribers.find(connection);
  if (it == _subscribers.end()) return;
  std::optional<async::Completer<void>> waiting = std::move(it->second.waiting);
  _subscribers.erase(it);
  stopWhenNobodyListens();
  if (waiting) waiting->complete();
}

void CliStatusEvents::clear() {
  std::map<std::int64_t, Subscriber> gone = std::exchange(_subscribers, {});
  stopWhenNobodyListens();
  for (auto& [connection, subscriber] : gone) {
    if (subscriber.waiting) subscriber.waiting->complete();
  }
}

void CliStatusEvents::startListening() {
  ++_period;
  _latest.reset();
  // The callbacks reach this object weakly: the stream must not keep it alive.
  std::weak_ptr<CliStatusEvents> weak = weak_from_this();
  _listener = _backend->statusChanges().listen(
      [weak](const CliStatus& status) {
        if (auto self = weak.lock()) self->onStatus(status);
      },
      // An error ends every subscription and goes nowhere.
      [weak](std::exception_ptr) {
        if (auto self = weak.lock()) self->clear();
      });
}

void CliStatusEvents::stopWhenNobodyListens() {
  if (!_subscribers.empty()) return;
  // The backend's watch stops with its last listener.
  _listener.cancel();
  _latest.reset();
  _asking = false;
  ++_period;
}

void CliStatusEvents::askFirstStatus() {
  if (_asking) return;
  _asking = true;
  std::weak_ptr<CliStatusEvents> weak = weak_from_this();
  const std::uint64_t period = _period;
  const std::uint64_t heardBefore = _heard;
  _backend->status().onComplete([weak, period, heardBefore](const async::Future<CliStatus>& answer) {
    if (auto self = weak.lock()) self->onFirstStatus(answer, period, heardBefore);
  });
}

void CliStatusEvents::onStatus(const CliStatus& status) {
  ++_heard;
  _latest = status;
  std::vector<async::Completer<void>> firsts;
  for (auto& [connection, subscriber] : _subscribers) {
    send(subscriber, status);
    if (subscriber.waiting) firsts.push_back(*std::exchange(subscriber.waiting, std::nullopt));
  }
  for (const auto& first : firsts) first.complete();
}

void CliStatusEvents::onFirstStatus(const async::Future<CliStatus>& answer, std::uint64_t period,
                                    std::uint64_t heardBefore) {
  // Asked for subscribers that have all gone since: a newer run asks for its own.
  if (period != _period) return;
  _asking = false;
  if (answer.hasError()) {
    // Those still waiting get no subscription; each is told of the failure.
    std::vector<async::Completer<void>> failed;
    for (auto it = _subscribers.begin(); it != _subscribers.end();) {
      if (!it->second.waiting) {
        ++it;
        continue;
      }
      failed.push_back(*it->second.waiting);
      it = _subscribers.erase(it);
    }
    stopWhenNobodyListens();
    for (const auto& first : failed) first.completeError(answer.error());
    return;
  }
  // A status the stream brought meanwhile is newer than this answer.
  if (_heard == heardBefore) _latest = answer.value();
  sendFirst(answer.value());
}

void CliStatusEvents::sendFirst(const CliStatus& status) {
  std::vector<async::Completer<void>> firsts;
  for (auto& [connection, subscriber] : _subscribers) {
    if (!subscriber.waiting) continue;
    send(subscriber, status);
    firsts.push_back(*std::exchange(subscriber.waiting, std::nullopt));
  }
  for (const auto& first : firsts) first.complete();
}

void CliStatusEvents::send(const Subscriber& subscriber, const CliStatus& status) {
  if (subscriber.send) subscriber.send(CliResponse::statusEvent(subscriber.requestId, status.toJson()));
}

}  // namespace korvel::app
