#include "platform/plugins/secure_storage/secure_storage_plugin.h"

namespace korvel::plugins {

void registerSecureStoragePlugin(toolkit::engine::PluginRegistrar& registrar, LinuxSecureStorageSettings settings) {
  if (settings.folder.empty()) settings.folder = defaultSecureStorageFolder();
  registrar.addPlugin<SecureStorage>(std::make_shared<LinuxSecureStorage>(registrar.executor(), std::move(settings)));
}

}  // namespace korvel::plugins
