#pragma once

// ServiceWiring: hands the app's services their collaborators from the engine's world — the
// secure store, the file system and support folder, the URL launcher, the runner's
// messenger, where the backend is reached, the package information and the machine's UTC
// offset — and joins the services to each other (the API client's diagnostics, back-off
// and clock hints, the token refresh's session-end steps, the test drive's header step).
// It makes the run's one session store and the connection controller's one state. The app's
// run calls it once, before the entry's first step; the services then answer the start-up
// steps' calls.
//
//   wireServices({.executor = &ex, .secureStorage = storage, .files = files, ...});

#include <functional>
#include <memory>
#include <string>

#include "app/main/backend_address.h"
#include "app/services/api/client_identity.h"
#include "app/services/session/session_store.h"
#include "app/utils/file_system.h"
#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/toolkit/l10n/localizations.h"

namespace korvel::app {

struct ConnectionState;

struct ServiceWiring {
  toolkit::async::Executor* executor = nullptr;
  std::shared_ptr<plugins::SecureStorage> secureStorage;
  std::shared_ptr<FileSystem> files;
  std::function<std::string()> supportFolder;
  plugins::UrlLauncher* launcher = nullptr;
  toolkit::channels::BinaryMessenger* messenger = nullptr;
  BackendAddress backend;
  // The app's version and build number, for the client identity.
  PackageInfo package;
  // The machine's offset from UTC now, for the stores that keep local times; unset: UTC.
  std::function<std::chrono::minutes()> localUtcOffset;
  // The texts in use for the API client's messages; unset: keys.
  std::function<std::shared_ptr<const toolkit::l10n::Localizations>()> texts;
};

void wireServices(const ServiceWiring& wiring);

// The process's one session store, made by wireServices; null before.
SessionStore* appSessionStore();

// The connection controller's state of the run, made and installed by wireServices (MyVPN's
// functions reach it through MyVPN::state()); null before.
ConnectionState* appConnectionState();

}  // namespace korvel::app
