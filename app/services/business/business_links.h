#pragma once

// BusinessLinks: the company invitation that waits to be answered. The link router offers
// each link to tokenFromUri; a link with an invitation token goes to consider, which keeps
// the token in the preference "business_pending_invitation" and announces it on
// pendingToken; the root state opens the invitation screen for it (also for one stored by
// an earlier run, through pending()). The invitation screen clears it once handled.
//
//   if (BusinessLinks::tokenFromUri(link)) co_await BusinessLinks::instance().consider(link);
//   const int seen = BusinessLinks::instance().generation();
//   ... the user answers the invitation ...
//   co_await BusinessLinks::instance().clear(seen, token);   // false: a newer link came
//
// Invitation links: "korvelvpn://business/join?token=T", or an own web host's
// "/business/join?token=T" or "/ru/business/join?token=T" (no user information), where T
// is 43 of A-Z, a-z, 0-9, "_" and "-". Every preference step runs in one queue in the order
// of the calls; a failed step does not stop the queue.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class BusinessLinks {
 public:
  static constexpr std::string_view kPendingKey = "business_pending_invitation";
  static constexpr std::size_t kTokenLength = 43;
  // Longer links carry no invitation.
  static constexpr std::size_t kMaxLinkBytes = 2048;

  static BusinessLinks& instance();

  // The invitation token of a company invitation link; none for any other link.
  static std::optional<std::string> tokenFromUri(const std::optional<std::string_view>& link);
  // Whether the text has the token form.
  static bool isToken(std::string_view text);

  // Stores the link's token and announces it: true; false at once for a link without one.
  // Fails with "Could not persist company invitation" when the store refused the write.
  toolkit::async::Future<bool> consider(std::string link);
  // The stored token (of this run or an earlier one), or none.
  toolkit::async::Future<std::optional<std::string>> pending();
  // Clears the pending token when no newer link came since the caller read `generation`
  // and it is still `token`: true when cleared (or already gone). Fails with "Could not
  // clear company invitation" when the store refused the removal.
  toolkit::async::Future<bool> clear(int seenGeneration, std::string token);

  // Raised by every accepted consider and clear.
  int generation() const { return _generation; }
  // The pending token as last set in this run; none at start.
  toolkit::async::ValueNotifier<std::optional<std::string>> pendingToken;

  // A fresh run's state, the store left as it is (tests).
  void reset();

 private:
  BusinessLinks() = default;
  friend struct BusinessLinksSteps;

  // Queues the step behind the earlier ones.
  template <class T>
  toolkit::async::Future<T> _serialize(toolkit::async::Future<T> step);

  toolkit::async::Future<void> _chain;
  int _generation = 0;
  std::optional<std::string> _lastToken;
};

}  // namespace korvel::app
