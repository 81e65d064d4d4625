#pragma once

// HeldCall: a call that a fake runner channel admitted and keeps unanswered until the test
// answers it, in any order relative to other calls.
//
//   draxo.script("connect", {Reply::hold()});
//   ... the app sends "connect" ...
//   std::optional<HeldCall> start = draxo.nextHeld("connect");
//   start->release();                 // the runner's own answer, as of now
//   start->fail("CONNECT_FAILED", "carrier failure: timeout");
//   start->complete(true);            // an explicit answer; the fake's model is told of it
//
// Every answer returns whether it was the answer (false once the call was answered, also
// by the fake itself, e.g. a Draxo start that a stop cancelled). Use on the executor's
// thread. A held call outliving its fake can no longer be answered.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/channels/method_outcome.h"
#include "testing/fakes/channels/recorded_call.h"

namespace korvel::testing::fakes {

class ScriptedChannel;

namespace detail {
// What held calls and their channel share: the channel while it lives.
struct ChannelLink {
  ScriptedChannel* owner = nullptr;
};
}  // namespace detail

class HeldCall {
 public:
  const RecordedCall& call() const;
  const std::string& method() const { return call().method; }
  // Not answered yet (by the test or by the fake).
  bool pending() const;

  // Runs the fake's own behaviour for the call now (as if the runner's worker ended now).
  bool release() const;
  bool complete(toolkit::channels::EncodableValue value = {}) const;
  bool fail(std::string code, std::optional<std::string> message = std::nullopt) const;
  bool notImplemented() const;

 private:
  friend class ScriptedChannel;
  struct State;
  explicit HeldCall(std::shared_ptr<State> state) : _state(std::move(state)) {}
  // Answers with an explicit outcome and tells the model; false when already answered.
  bool answerWith(const toolkit::channels::MethodOutcome& outcome) const;

  std::shared_ptr<State> _state;
};

}  // namespace korvel::testing::fakes
