#pragma once

// The app store's plug-in as this platform has it: there is no app store, so every call
// throws StorePluginMissing at once, at the call (never later, never through a pending
// result). MyPurch is its only caller.
//
//   try { storePluginIsAvailable(); } catch (const StorePluginMissing& e) { ... e.what() ... }

#include <stdexcept>
#include <string>

namespace korvel::app {

class StorePluginMissing : public std::runtime_error {
 public:
  explicit StorePluginMissing(const std::string& call);
};

// Whether the store may be used now.
bool storePluginIsAvailable();
// The storefront's country code.
std::string storePluginCountryCode();
// Subscribes to the store's purchase stream.
void storePluginListenToPurchases();
// Launches the store's purchase sheet for a product.
void storePluginBuy(const std::string& productId, bool consumable);
// Asks the store to deliver earlier purchases again.
void storePluginRestorePurchases();

}  // namespace korvel::app
