#pragma once

// Reply: how a fake runner channel answers one call, as a test scripts it.
//
//   vpn.script("wireguardStatus", {Reply::value("connecting"), Reply::value("connecting")});
//   vpn.script("wireguardConnect", {Reply::error("CONNECT_FAILED", "service did not start")});
//   vpn.script("korvelStatus", {Reply::after(7s, Reply::behave())});   // a slow runner
//   draxo.script("connect", {Reply::hold()});                          // answered by the test
//
// `value`, `error` and `notImplemented` answer as given and leave the fake's model of the
// runner untouched. `behave` answers as the runner would (the fake's model), `hold` admits
// the call as the runner would and then waits for the test (HeldCall), `drop` lets the
// reply object go unanswered (the caller sees "UNANSWERED"), `after` waits on the
// executor's clock before answering with the reply it wraps.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lib/time/clock.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::testing::fakes {

class Reply {
 public:
  enum class Kind { value, error, notImplemented, behave, hold, drop, after };

  static Reply value(toolkit::channels::EncodableValue v) {
    Reply r(Kind::value);
    r._value = std::move(v);
    return r;
  }
  static Reply error(std::string code, std::optional<std::string> message = std::nullopt) {
    Reply r(Kind::error);
    r._code = std::move(code);
    r._message = std::move(message);
    return r;
  }
  static Reply notImplemented() { return Reply(Kind::notImplemented); }
  static Reply behave() { return Reply(Kind::behave); }
  static Reply hold() { return Reply(Kind::hold); }
  static Reply drop() { return Reply(Kind::drop); }
  static Reply after(time::Duration delay, Reply then) {
    Reply r(Kind::after);
    r._delay = delay;
    r._then = std::make_shared<const Reply>(std::move(then));
    return r;
  }

  Kind kind() const { return _kind; }
  const toolkit::channels::EncodableValue& value() const { return _value; }
  const std::string& code() const { return _code; }
  const std::optional<std::string>& message() const { return _message; }
  time::Duration delay() const { return _delay; }
  // The reply an `after` answers with once its delay has passed.
  const Reply& then() const { return *_then; }

 private:
  explicit Reply(Kind kind) : _kind(kind) {}

  Kind _kind;
  toolkit::channels::EncodableValue _value;
  std::string _code;
  std::optional<std::string> _message;
  time::Duration _delay{0};
  std::shared_ptr<const Reply> _then;
};

}  // namespace korvel::testing::fakes
