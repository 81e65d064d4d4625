#include "app/services/store/plugin/store_plugin.h"

namespace korvel::app {

StorePluginMissing::StorePluginMissing(const std::string& call)
    : std::runtime_error("No app store on this platform (" + call + ")") {}

bool storePluginIsAvailable() { throw StorePluginMissing("isAvailable"); }

std::string storePluginCountryCode() { throw StorePluginMissing("countryCode"); }

void storePluginListenToPurchases() { throw StorePluginMissing("purchaseStream"); }

void storePluginBuy(const std::string& productId, bool consumable) {
  throw StorePluginMissing(consumable ? "buyConsumable " + productId : "buyNonConsumable " + productId);
}

void storePluginRestorePurchases() { throw StorePluginMissing("restorePurchases"); }

}  // namespace korvel::app
