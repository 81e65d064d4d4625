#pragma once

// The Draxo client's production wiring: the profile cache in the app's cache folder, the
// enrollment's hooks into that cache and the start options, and the native start's parts
// (start options, the lease ticket stripped, the start failure classes), handed to the
// driver with the runner's messenger.
//
//   wireDraxo({.messenger = &messenger, .clock = &executor.clock(), .workers = workers,
//              .files = files, .secureStorage = storage});

#include <memory>

#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/utils/file_system.h"
#include "platform/plugins/secure_storage/secure_storage.h"

namespace korvel::app {

struct DraxoWiring {
  toolkit::channels::BinaryMessenger* messenger = nullptr;
  const time::Clock* clock = nullptr;
  std::shared_ptr<toolkit::async::WorkerPool> workers;
  std::shared_ptr<FileSystem> files;
  std::shared_ptr<plugins::SecureStorage> secureStorage;
};

// The native start's parts as production fills them.
DraxoVPNProtocol::NativeStartParts draxoNativeStartParts();

void wireDraxo(const DraxoWiring& wiring);

}  // namespace korvel::app
