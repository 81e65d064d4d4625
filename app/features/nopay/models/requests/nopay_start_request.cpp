#include "app/features/nopay/models/requests/nopay_start_request.h"

#include "app/features/nopay/models/enums/nopay_network.h"
#include "app/features/nopay/models/json/nopay_text.h"

namespace korvel::app {
namespace {

json::Json textOrNull(const std::optional<std::string>& text) { return text ? json::Json(*text) : json::Json(); }
json::Json flagOrNull(const std::optional<bool>& flag) { return flag ? json::Json(*flag) : json::Json(); }

std::string versionWithoutBuild(const std::string& version) { return version.substr(0, version.find('+')); }

}  // namespace

json::Json NopayOtherVpn::toJson() const {
  json::Json out = json::Json::object();
  out["detected"] = detected;
  out["kind"] = detected ? textOrNull(kind) : json::Json();
  return out;
}

json::Json NopayPriceShown::toJson() const {
  json::Json out = json::Json::object();
  out["currency"] = textOrNull(currency);
  out["one"] = textOrNull(one);
  out["pair"] = textOrNull(pair);
  out["route"] = textOrNull(route);
  out["trial_available"] = flagOrNull(trialAvailable);
  out["pair_shown"] = flagOrNull(pairShown);
  out["store_price_one"] = textOrNull(storePriceOne);
  out["store_price_pair"] = textOrNull(storePricePair);
  return out;
}

json::Json NopayStartRequest::toJson() const {
  json::Json out = json::Json::object();
  out["attempt_id"] = attemptId;
  out["offer_id"] = offerId;
  out["platform"] = nopayClipBytes(platform, 16);
  out["os_version"] = nopayClipBytes(osVersion, 32);
  out["app_version"] = nopayClipBytes(versionWithoutBuild(appVersion), 32);
  out["build"] = build;
  out["install_channel"] = nopayClipBytes(installChannel, 16);
  out["network_type"] = NopayNetwork::forStart(networkType);
  out["lang"] = lang;
  out["api_via"] = std::string(wireName(apiVia));
  out["other_vpn"] = otherVpn.toJson();
  if (flow) out["flow"] = std::string(wireName(*flow));
  out["price_shown"] = priceShown.toJson();
  // The quiz of the flows is sent with the connect, never with the start.
  out["quiz"] = nullptr;
  return out;
}

}  // namespace korvel::app
