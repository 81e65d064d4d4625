#include "app/services/checkout/checkout_open_policy.h"

#include "lib/text/trim.h"

namespace korvel::app {

CheckoutOpenPolicy& CheckoutOpenPolicy::instance() {
  static auto* policy = new CheckoutOpenPolicy();
  return *policy;
}

std::map<std::string, std::string> CheckoutOpenPolicy::abProps() const {
  std::string value(text::trim(_checkoutAb));
  if (value.empty()) return {};
  return {{"checkout_ab", std::move(value)}};
}

void CheckoutOpenPolicy::recordRuSbpV1Default(bool enabled, int accountRevision) {
  if (!_currentRevision || _currentRevision() != accountRevision) return;
  _ruSbpV1Default = enabled;
  _ruSbpV1DefaultRevision = accountRevision;
}

}  // namespace korvel::app
