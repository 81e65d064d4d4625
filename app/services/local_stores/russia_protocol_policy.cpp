#include "app/services/local_stores/russia_protocol_policy.h"

#include "app/services/preferences/preferences.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

RussiaProtocolPolicy& RussiaProtocolPolicy::instance() {
  static auto* policy = new RussiaProtocolPolicy();
  return *policy;
}

toolkit::async::Future<void> RussiaProtocolPolicy::recordNetworkCountry(std::string countryCode) {
  std::string country = text::asciiUpper(text::trim(countryCode));
  if (country.empty() || country == _country) return toolkit::async::makeReadyFuture();
  _country = country;
  return writeCountry(std::move(country));
}

toolkit::async::Future<void> RussiaProtocolPolicy::load() {
  if (_loaded) return _loading;
  _loaded = true;
  _loading = loadTask();
  return _loading;
}

bool RussiaProtocolPolicy::likelyRussia(const std::string& languageCode) const {
  if (!_country.empty()) return _country == "RU";
  return text::asciiLower(languageCode) == "ru";
}

bool RussiaProtocolPolicy::warnOnPick(const std::string& languageCode, const std::string& pickedProtocol,
                                      bool draxoOffered) const {
  if (pickedProtocol == kDraxoProtocol || !draxoOffered) return false;
  return likelyRussia(languageCode);
}

toolkit::async::Task<> RussiaProtocolPolicy::writeCountry(std::string country) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(kPreferenceKey, std::move(country));
  } catch (...) {
  }
}

toolkit::async::Task<> RussiaProtocolPolicy::loadTask() {
  std::string stored;
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    stored = prefs->getString(kPreferenceKey).value_or("");
  } catch (...) {
  }
  if (_country.empty()) _country = stored;
}

}  // namespace korvel::app
