#pragma once

// ScriptedChannel: the runner's end of one method channel in tests. It registers on the
// runner's end of a linked messenger pair, so app code calls it exactly as it calls the
// runner; it records every call with its arrival on the executor's clock and answers each
// one as the test scripted it, else as the fake's model of the runner does.
//
//   auto [runnerEnd, appEnd] = BinaryMessenger::linkedPair(executor);
//   FakeVpnChannel vpn(*runnerEnd);                       // a ScriptedChannel
//   vpn.script("wireguardStatus", {Reply::value("connecting"), Reply::hold()});
//   vpn.setDefault("status", Reply::error("SHUTTING_DOWN", "The VPN bridge is shutting down"));
//   ... app code on *appEnd ...
//   EXPECT_EQ(vpn.callCount("wireguardConnect"), 1u);
//   vpn.calls("wireguardStatus")[1].at - start;           // virtual time of the second poll
//   vpn.nextHeld("wireguardStatus")->release();
//
// Choosing the answer of a call: the first reply queued for its method (each queued reply
// answers one call, in order), else the method's default, else Reply::behave(). A `hold`
// or `behave` reply first runs the model's arrival step (what the runner's UI thread does
// at once: argument checks, admission), which may answer at once; otherwise the model's
// body answers now (`behave`) or when the test releases the held call (`hold`).
//
// Everything happens on the messenger's executor thread, and delayed replies run on its
// clock (virtual time under a VirtualExecutor). The fake must go before the messenger.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/method_channel.h"
#include "testing/fakes/channels/held_call.h"
#include "testing/fakes/channels/recorded_call.h"
#include "testing/fakes/channels/scripted_reply.h"

namespace korvel::testing::fakes {

class ScriptedChannel {
 public:
  ScriptedChannel(std::string name, toolkit::channels::BinaryMessenger& runnerEnd);
  virtual ~ScriptedChannel();
  ScriptedChannel(const ScriptedChannel&) = delete;
  ScriptedChannel& operator=(const ScriptedChannel&) = delete;

  // What a worker would do after the arrival step; it answers the call.
  using Body = std::function<void(toolkit::channels::MethodResult)>;

  const std::string& name() const { return _name; }

  // Queues replies for the next calls of `method`, after those already queued.
  void script(const std::string& method, std::vector<Reply> replies);
  // The reply for calls of `method` once its queue is empty.
  void setDefault(const std::string& method, Reply reply);
  // Drops every queued reply and default: the model answers again.
  void clearScripts();
  // Replies still queued for `method`.
  std::size_t queued(const std::string& method) const;

  const std::vector<RecordedCall>& calls() const { return _calls; }
  std::vector<RecordedCall> calls(std::string_view method) const;
  std::size_t callCount(std::string_view method) const;
  // The method names of every call, in arrival order.
  std::vector<std::string> methods() const;
  // The latest call of `method`, or nullptr.
  const RecordedCall* lastCall(std::string_view method) const;
  void clearCalls() { _calls.clear(); }

  // Held calls still pending, oldest first: of `method`, or of every method when empty.
  std::vector<HeldCall> held(std::string_view method = {}) const;
  std::optional<HeldCall> nextHeld(std::string_view method) const;

 protected:
  // The model's arrival step for a call answered by `behave` or `hold`: answers at once
  // through `result` (and returns an empty body), or returns the body that answers later.
  // The base answers every method as not implemented.
  virtual Body arrive(const RecordedCall& call, const toolkit::channels::MethodResult& result);
  // A held call was answered by the test with complete/fail/notImplemented, not by the
  // model: the model may account for it (a start that ended, a stop that went through).
  virtual void heldCallAnswered(const RecordedCall& call, const toolkit::channels::MethodOutcome& answer);

  toolkit::async::Executor& executor() const { return _executor; }
  time::MonoTime now() const { return _executor.now(); }

 private:
  friend class HeldCall;

  void onCall(toolkit::channels::MethodCall call, toolkit::channels::MethodResult result);
  Reply replyFor(const std::string& method);
  void answer(const Reply& reply, std::size_t callIndex, toolkit::channels::MethodResult result);

  std::string _name;
  toolkit::async::Executor& _executor;
  std::map<std::string, std::deque<Reply>, std::less<>> _queues;
  std::map<std::string, Reply, std::less<>> _defaults;
  std::vector<RecordedCall> _calls;
  std::vector<HeldCall> _held;
  std::vector<toolkit::async::Executor::TimerId> _timers;
  std::shared_ptr<detail::ChannelLink> _link;
  std::unique_ptr<toolkit::channels::MethodChannel> _channel;
};

}  // namespace korvel::testing::fakes
