#pragma once

// BusinessLinks: the company invitation that waits to be answered. The link router hands a
// token in with `setPending`; it is announced on `pendingToken` and the root state opens
// the invitation screen for it.
//
//   BusinessLinks::instance().pendingToken.addListener([] { ... });
//   std::optional<std::string> token = co_await BusinessLinks::instance().pending();
//
// Reads and writes go through one queue, so a read never sees a write half done.

#include <optional>
#include <string>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class BusinessLinks {
 public:
  static BusinessLinks& instance();

  // The pending invitation token, or none.
  toolkit::async::Future<std::optional<std::string>> pending();
  // Makes `token` pending (an empty token clears it) and announces it.
  toolkit::async::Future<void> setPending(std::optional<std::string> token);
  toolkit::async::Future<void> clear() { return setPending(std::nullopt); }

  toolkit::async::ValueNotifier<std::optional<std::string>> pendingToken;

 private:
  // The queue every read and write waits its turn in.
  toolkit::async::Future<void> _last;
};

}  // namespace korvel::app
