#pragma once

// RussiaProtocolPolicy: whether picking a protocol other than Draxo deserves the warning
// that other protocols work poorly from Russia. The network country the account info
// reports is kept under "ru_protocol_policy.network_country.v1"; while it is unknown, the
// UI language decides.
//
//   RussiaProtocolPolicy::instance().recordNetworkCountry(info.networkCountry());
//   if (policy.warnOnPick(lang, picked, draxoOffered)) showWarning();

#include <string>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

class RussiaProtocolPolicy {
 public:
  static constexpr const char* kPreferenceKey = "ru_protocol_policy.network_country.v1";
  // The protocol name that never warns.
  static constexpr const char* kDraxoProtocol = "draxo";

  static RussiaProtocolPolicy& instance();

  // Trimmed and upper-cased; empty changes nothing. The future ends with the write.
  toolkit::async::Future<void> recordNetworkCountry(std::string countryCode);
  // Once per process; keeps a country recorded meanwhile.
  toolkit::async::Future<void> load();
  bool likelyRussia(const std::string& languageCode) const;
  bool warnOnPick(const std::string& languageCode, const std::string& pickedProtocol, bool draxoOffered) const;

  // Back to an unknown network country, in memory only (tests, a new world).
  void forgetNetworkCountry() { _country.clear(); }
  // Upper case; empty while unknown.
  const std::string& networkCountry() const { return _country; }

 private:
  static toolkit::async::Task<> writeCountry(std::string country);
  toolkit::async::Task<> loadTask();

  std::string _country;
  bool _loaded = false;
  toolkit::async::Future<void> _loading;
};

}  // namespace korvel::app
