#pragma once

// CheckoutOpenPolicy: how checkout opens for the signed-in account, as far as the account
// info steers it: the server's checkout A/B value (reported with the checkout properties)
// and the account's "SBP first" default, which only the current account revision may set.
//
//   CheckoutOpenPolicy::instance().setCheckoutAb(info.checkoutAb());
//   CheckoutOpenPolicy::instance().recordRuSbpV1Default(info.ruSbpV1Default(), revision);
//   analytics.add(CheckoutOpenPolicy::instance().abProps());

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace korvel::app {

class CheckoutOpenPolicy {
 public:
  static CheckoutOpenPolicy& instance();

  // The current account revision; until set, no revision is current and nothing is stored.
  void setCurrentRevision(std::function<int()> currentRevision) { _currentRevision = std::move(currentRevision); }

  void setCheckoutAb(std::string value) { _checkoutAb = std::move(value); }
  // {"checkout_ab": value trimmed} when non-empty, else empty.
  std::map<std::string, std::string> abProps() const;

  // Stored only when `accountRevision` is the current one.
  void recordRuSbpV1Default(bool enabled, int accountRevision);
  const std::optional<bool>& ruSbpV1Default() const { return _ruSbpV1Default; }
  const std::optional<int>& ruSbpV1DefaultRevision() const { return _ruSbpV1DefaultRevision; }

 private:
  std::function<int()> _currentRevision;
  std::string _checkoutAb;
  std::optional<bool> _ruSbpV1Default;
  std::optional<int> _ruSbpV1DefaultRevision;
};

}  // namespace korvel::app
