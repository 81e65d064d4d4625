#pragma once

// CheckoutGatewayStickySession: the checkout country the server last confirmed for an
// account revision, kept in memory for the life of the process, so that the country does
// not change under the user while the tunnel is up (a reply then sees the tunnel's exit).
//
//   CheckoutGatewayStickySession::instance().recordServerConfirmation(revision, country, clientId);
//   std::string country = CheckoutGatewayStickySession::instance().effectiveCheckoutCountry(
//       revision, clientId, allowsGateway, accountCountry, stickyApplies);

#include <optional>
#include <string>

namespace korvel::app {

class CheckoutGatewayStickySession {
 public:
  static CheckoutGatewayStickySession& instance();

  // Remembers the revision and the trimmed client id; the country (trimmed, upper case)
  // replaces the remembered one when non-empty, or when this is not a repeat of the
  // remembered confirmation (another revision or another non-empty client id).
  void recordServerConfirmation(int accountRevision, const std::string& checkoutCountry, const std::string& clientId);
  // A confirmation for this revision whose client id does not contradict the given one.
  bool hasConfirmationFor(int accountRevision, const std::string& clientId) const;
  // The confirmed country when hasConfirmationFor holds, else empty.
  std::string confirmedCountryFor(int accountRevision, const std::string& clientId) const;
  // The account's own country (trimmed, upper case), unless the account does not allow
  // gateway checkout itself and the sticky confirmation applies: then the confirmed
  // country when there is one.
  std::string effectiveCheckoutCountry(int accountRevision, const std::string& clientId, bool accountAllowsGateway,
                                       const std::string& accountCountry, bool stickyApplies) const;

  const std::optional<int>& confirmedRevision() const { return _revision; }
  const std::string& confirmedClientId() const { return _clientId; }
  const std::string& confirmedCountry() const { return _country; }

  // Forgets the confirmation (tests, a new world).
  void reset();

 private:
  CheckoutGatewayStickySession() = default;

  std::optional<int> _revision;
  std::string _clientId;
  std::string _country;
};

}  // namespace korvel::app
