#include "testing/fakes/channels/scripted_channel.h"

#include <algorithm>

namespace korvel::testing::fakes {

namespace channels = toolkit::channels;

struct HeldCall::State {
  RecordedCall call;
  channels::MethodResult result;
  ScriptedChannel::Body body;
  std::shared_ptr<detail::ChannelLink> link;
};

bool HeldCall::answerWith(const channels::MethodOutcome& outcome) const {
  if (!pending()) return false;
  const channels::MethodResult& result = _state->result;
  bool answered = false;
  switch (outcome.kind()) {
    case channels::MethodOutcome::Kind::success:
      answered = result.success(outcome.value());
      break;
    case channels::MethodOutcome::Kind::error:
      answered = result.error(outcome.errorCode(), outcome.errorMessage());
      break;
    default:
      answered = result.notImplemented();
      break;
  }
  if (answered) _state->link->owner->heldCallAnswered(_state->call, outcome);
  return answered;
}

const RecordedCall& HeldCall::call() const { return _state->call; }

bool HeldCall::pending() const { return !_state->result.answered() && _state->link->owner != nullptr; }

bool HeldCall::release() const {
  if (!pending()) return false;
  _state->body(_state->result);
  return true;
}

bool HeldCall::complete(channels::EncodableValue value) const {
  return answerWith(channels::MethodOutcome::success(std::move(value)));
}

bool HeldCall::fail(std::string code, std::optional<std::string> message) const {
  return answerWith(channels::MethodOutcome::error(std::move(code), std::move(message)));
}

bool HeldCall::notImplemented() const { return answerWith(channels::MethodOutcome::notImplemented()); }

ScriptedChannel::ScriptedChannel(std::string name, channels::BinaryMessenger& runnerEnd)
    : _name(std::move(name)), _executor(runnerEnd.executor()), _link(std::make_shared<detail::ChannelLink>()) {
  _link->owner = this;
  _channel = std::make_unique<channels::MethodChannel>(_name, runnerEnd);
  _channel->setMethodCallHandler(
      [this](channels::MethodCall call, channels::MethodResult result) { onCall(std::move(call), std::move(result)); });
}

ScriptedChannel::~ScriptedChannel() {
  _link->owner = nullptr;
  for (auto id : _timers) _executor.cancel(id);
  _channel.reset();
}

void ScriptedChannel::script(const std::string& method, std::vector<Reply> replies) {
  auto& queue = _queues[method];
  for (auto& r : replies) queue.push_back(std::move(r));
}

void ScriptedChannel::setDefault(const std::string& method, Reply reply) {
  _defaults.insert_or_assign(method, std::move(reply));
}

void ScriptedChannel::clearScripts() {
  _queues.clear();
  _defaults.clear();
}

std::size_t ScriptedChannel::queued(const std::string& method) const {
  auto it = _queues.find(method);
  return it == _queues.end() ? 0 : it->second.size();
}

std::vector<RecordedCall> ScriptedChannel::calls(std::string_view method) const {
  std::vector<RecordedCall> out;
  for (const auto& c : _calls) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

std::size_t ScriptedChannel::callCount(std::string_view method) const {
  return static_cast<std::size_t>(
      std::count_if(_calls.begin(), _calls.end(), [&](const RecordedCall& c) { return c.method == method; }));
}

std::vector<std::string> ScriptedChannel::methods() const {
  std::vector<std::string> out;
  out.reserve(_calls.size());
  for (const auto& c : _calls) out.push_back(c.method);
  return out;
}

const RecordedCall* ScriptedChannel::lastCall(std::string_view method) const {
  for (auto it = _calls.rbegin(); it != _calls.rend(); ++it) {
    if (it->method == method) return &*it;
  }
  return nullptr;
}

std::vector<HeldCall> ScriptedChannel::held(std::string_view method) const {
  std::vector<HeldCall> out;
  for (const auto& h : _held) {
    if (h.pending() && (method.empty() || h.method() == method)) out.push_back(h);
  }
  return out;
}

std::optional<HeldCall> ScriptedChannel::nextHeld(std::string_view method) const {
  for (const auto& h : _held) {
    if (h.pending() && h.method() == method) return h;
  }
  return std::nullopt;
}

ScriptedChannel::Body ScriptedChannel::arrive(const RecordedCall&, const channels::MethodResult& result) {
  result.notImplemented();
  return {};
}

void ScriptedChannel::heldCallAnswered(const RecordedCall&, const channels::MethodOutcome&) {}

void ScriptedChannel::onCall(channels::MethodCall call, channels::MethodResult result) {
  RecordedCall record;
  record.index = _calls.size();
  record.method = std::move(call.method);
  record.arguments = std::move(call.arguments);
  record.at = now();
  _calls.push_back(record);
  // Answered held calls are of no further use.
  std::erase_if(_held, [](const HeldCall& h) { return !h.pending(); });
  answer(replyFor(record.method), record.index, std::move(result));
}

Reply ScriptedChannel::replyFor(const std::string& method) {
  if (auto q = _queues.find(method); q != _queues.end() && !q->second.empty()) {
    Reply r = std::move(q->second.front());
    q->second.pop_front();
    return r;
  }
  if (auto d = _defaults.find(method); d != _defaults.end()) return d->second;
  return Reply::behave();
}

void ScriptedChannel::answer(const Reply& reply, std::size_t callIndex, channels::MethodResult result) {
  const RecordedCall& call = _calls.at(callIndex);
  switch (reply.kind()) {
    case Reply::Kind::value:
      result.success(reply.value());
      return;
    case Reply::Kind::error:
      result.error(reply.code(), reply.message());
      return;
    case Reply::Kind::notImplemented:
      result.notImplemented();
      return;
    case Reply::Kind::drop:
      return;  // the last copy of the reply object goes here
    case Reply::Kind::behave: {
      Body body = arrive(call, result);
      if (body && !result.answered()) body(result);
      return;
    }
    case Reply::Kind::hold: {
      Body body = arrive(call, result);
      if (!body || result.answered()) return;
      auto state = std::make_shared<HeldCall::State>();
      state->call = call;
      state->result = result;
      state->body = std::move(body);
      state->link = _link;
      _held.push_back(HeldCall(std::move(state)));
      return;
    }
    case Reply::Kind::after: {
      auto then = std::make_shared<Reply>(reply.then());
      auto link = _link;
      _timers.push_back(_executor.postAfter(reply.delay(), [link, then, callIndex, result] {
        if (link->owner != nullptr) link->owner->answer(*then, callIndex, result);
      }));
      return;
    }
  }
}

}  // namespace korvel::testing::fakes
