#include "windows/vpn_bridge/hysteria/quillon_library.h"

#include "platform/win/files/path_text.h"
#include "windows/errors/channel_error.h"

namespace korvel::runner::hysteria {

bool LoadQuillonCore(QuillonLibrary& library, platform::win::ModulePort* modules,
                     const std::optional<std::string>& vpnFolder, std::string* message) {
  if (library.loaded.load()) return true;
  const std::string folder = vpnFolder.value_or(std::string());
  const std::string path = platform::win::joinPath(folder, kQuillonCoreFile);
  const auto notFound = [&] {
    if (message) *message = EngineNotOnThisSystem("Hysteria", std::string(kQuillonCoreFile) + " not found in " + folder);
    return false;
  };
  if (modules == nullptr || folder.empty()) return notFound();
  const auto probe = modules->probe(path);
  if (probe.presence == platform::win::ModulePresence::missing) return notFound();
  auto load = modules->load(path);
  if (!load.module) {
    if (message) *message = "LoadLibrary(" + std::string(kQuillonCoreFile) + ") failed: " + load.failure;
    return false;
  }
  auto* start = reinterpret_cast<QuillonLibrary::StartFn>(modules->symbol(*load.module, "HysteriaStart"));
  auto* stop = reinterpret_cast<QuillonLibrary::StopFn>(modules->symbol(*load.module, "HysteriaStop"));
  auto* isRunning = reinterpret_cast<QuillonLibrary::IsRunningFn>(modules->symbol(*load.module, "HysteriaIsRunning"));
  auto* freeString =
      reinterpret_cast<QuillonLibrary::FreeStringFn>(modules->symbol(*load.module, "HysteriaFreeString"));
  if (start == nullptr || stop == nullptr || isRunning == nullptr || freeString == nullptr) {
    // The module port never unloads; the slots stay empty and the next connect tries again.
    if (message) *message = std::string(kQuillonCoreFile) + " is missing one or more expected exports";
    return false;
  }
  library.start = start;
  library.stop = stop;
  library.isRunning = isRunning;
  library.freeString = freeString;
  library.loaded.store(true);
  return true;
}

void StopQuillonClient(QuillonLibrary& library) {
  if (library.loaded.load() && library.stop != nullptr) library.stop();
}

}  // namespace korvel::runner::hysteria
