/*
 * Keeps the process's plug-in in one shared slot; the lookups lend it without sharing ownership,
 * so a pointer or reference taken earlier does not keep a replaced plug-in alive.
 */
#include "app/services/store/plugin/store_plugin.h"

#include <utility>

namespace korvel::app {
namespace {

std::shared_ptr<StorePlugin>& installed() {
  // Never deleted, so code running during static destruction can still read the slot.
  static std::shared_ptr<StorePlugin>* const plugin = new std::shared_ptr<StorePlugin>();
  return *plugin;
}

}  // namespace

StorePluginMissing::StorePluginMissing(const std::string& call)
    : std::runtime_error("No app store on this platform (" + call + ")") {}

StorePlugin* storePlugin() { return installed().get(); }

StorePlugin& requireStorePlugin(const std::string& call) {
  StorePlugin* plugin = storePlugin();
  if (!plugin) throw StorePluginMissing(call);
  return *plugin;
}

void installStorePlugin(std::shared_ptr<StorePlugin> plugin) { installed() = std::move(plugin); }

}  // namespace korvel::app
