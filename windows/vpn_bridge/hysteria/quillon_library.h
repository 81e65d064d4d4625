#pragma once

// The runner's binding to the Hysteria client library "quillon_core.dll" in the vpn folder:
// loaded at the first Hysteria connect and kept loaded for the life of the process (a
// client it runs may outlive any caller). A failed load leaves nothing behind, so the next
// connect tries again.
//
//   std::string message;
//   if (!LoadQuillonCore(library, modules, vpnFolder, &message)) ...   // MISSING_BINARY
//   char* reply = library.start(config.c_str(), "127.0.0.1:0");
//
// The four slots are written together by one successful load and never change afterwards.

#include <atomic>
#include <optional>
#include <string>

#include "platform/win/modules/module_port.h"

namespace korvel::runner::hysteria {

inline constexpr char kQuillonCoreFile[] = "quillon_core.dll";

struct QuillonLibrary {
  using StartFn = char* (*)(const char* config, const char* listen);
  using StopFn = void (*)();
  using IsRunningFn = int (*)();
  using FreeStringFn = void (*)(char* text);

  std::atomic<bool> loaded{false};
  StartFn start = nullptr;
  StopFn stop = nullptr;
  IsRunningFn isRunning = nullptr;
  FreeStringFn freeString = nullptr;
};

// True when the library and its four functions are ready; false with a message otherwise.
// Called under the bridge's engine lock.
bool LoadQuillonCore(QuillonLibrary& library, platform::win::ModulePort* modules,
                     const std::optional<std::string>& vpnFolder, std::string* message);

// HysteriaStop when the library is loaded; safe from any thread.
void StopQuillonClient(QuillonLibrary& library);

}  // namespace korvel::runner::hysteria
