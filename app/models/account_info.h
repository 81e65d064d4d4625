#pragma once

// AccountInfo: the signed-in account's profile and the server's per-account switches, as
// the "data" object of GET "/account/info" gives them. Immutable; fromJson reads any object
// without failing (each field has its own fallback), toJson writes the fields worth keeping
// in a fixed order and leaves out the ones that only steer this run (banners, status
// design, method lists).
//
//   AccountInfo info = AccountInfo::fromJson(reply["data"]);
//   if (info.allowsGatewayCheckout()) openGatewayCheckout(info.checkoutCountry());

#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/micro_time.h"

namespace korvel::app {

// A server switch that is on unless the value is JSON false, the number 0, or the text
// "false" or "0"; an absent key counts as on.
bool explicitlyOff(const json::Json* value);

class AccountInfo {
 public:
  static AccountInfo fromJson(const json::Json& data);
  json::Json toJson() const;

  const std::string& clientId() const { return _clientId; }
  const std::string& email() const { return _email; }
  const std::string& currency() const { return _currency; }
  const std::string& totalCredits() const { return _totalCredits; }
  const std::optional<time::MicroTime>& createdAt() const { return _createdAt; }
  const std::string& preferredLanguage() const { return _preferredLanguage; }
  const std::string& registrationProvider() const { return _registrationProvider; }
  bool storeBillingBlocked() const { return _storeBillingBlocked; }
  const std::string& homeCountry() const { return _homeCountry; }
  const std::string& checkoutCountry() const { return _checkoutCountry; }
  const std::string& networkCountry() const { return _networkCountry; }
  bool inAppCheckout() const { return _inAppCheckout; }
  const std::string& checkoutReason() const { return _checkoutReason; }
  const std::string& checkoutOpenMode() const { return _checkoutOpenMode; }
  const std::string& checkoutAb() const { return _checkoutAb; }
  const std::string& trialAb() const { return _trialAb; }
  bool trialOfferWindow() const { return _trialOfferWindow; }
  bool trialAtCheckout() const { return _trialAtCheckout; }
  bool reviewPromptEligible() const { return _reviewPromptEligible; }
  // 0 unless the server sent a finite number above 0.
  double usdRubRate() const { return _usdRubRate; }
  // Trimmed and upper case.
  const std::string& localCurrency() const { return _localCurrency; }
  double usdLocalRate() const { return _usdLocalRate; }
  const std::string& vpnStatusDesign() const { return _vpnStatusDesign; }
  bool updateBannerEnabled() const { return _updateBannerEnabled; }
  bool inviteBannerEnabled() const { return _inviteBannerEnabled; }
  bool businessBannerEnabled() const { return _businessBannerEnabled; }
  bool speedTestButtonEnabled() const { return _speedTestButtonEnabled; }
  bool rireConnectEnabled() const { return _rireConnectEnabled; }
  bool rireMultiRouteX2Enabled() const { return _rireMultiRouteX2Enabled; }
  bool ruSbpV1Default() const { return _ruSbpV1Default; }
  const std::vector<std::string>& unavailableMethods() const { return _unavailableMethods; }
  const std::vector<std::string>& unavailableSubscriptionMethods() const { return _unavailableSubscriptionMethods; }

  bool storeCatalogFailed() const { return _checkoutReason == "store_catalog_failed"; }
  // Only with in-app checkout: when the store catalogue failed, the reason is the current
  // storefront, or the checkout country is RU or IR.
  bool allowsGatewayCheckout() const;

 private:
  AccountInfo() = default;

  std::string _clientId;
  std::string _email;
  std::string _currency;
  std::string _totalCredits;
  std::optional<time::MicroTime> _createdAt;
  std::string _preferredLanguage;
  std::string _registrationProvider;
  bool _storeBillingBlocked = false;
  std::string _homeCountry;
  std::string _checkoutCountry;
  std::string _networkCountry;
  bool _inAppCheckout = false;
  std::string _checkoutReason;
  std::string _checkoutOpenMode;
  std::string _checkoutAb;
  std::string _trialAb;
  bool _trialOfferWindow = true;
  bool _trialAtCheckout = true;
  bool _reviewPromptEligible = false;
  double _usdRubRate = 0;
  std::string _localCurrency;
  double _usdLocalRate = 0;
  std::string _vpnStatusDesign;
  bool _updateBannerEnabled = true;
  bool _inviteBannerEnabled = true;
  bool _businessBannerEnabled = true;
  bool _speedTestButtonEnabled = false;
  bool _rireConnectEnabled = true;
  bool _rireMultiRouteX2Enabled = true;
  bool _ruSbpV1Default = true;
  std::vector<std::string> _unavailableMethods;
  std::vector<std::string> _unavailableSubscriptionMethods;
};

}  // namespace korvel::app
