#pragma once

// The runner's binding to the tunnel core (libdraxo_core.so in the vpn folder). The core is
// loaded by the first Draxo connect (LoadDraxoCore on the UI thread, before any worker of
// that connect exists) and stays loaded for the life of the process. One successful load
// writes every slot at once; they never change afterwards, so workers read them unlocked.
//
//   std::string error;
//   if (!LoadDraxoCore(bridge, error)) ...;          // MISSING_BINARY with `error`
//   if (DraxoCoreHas(bridge.draxoCore, bridge.draxoCore.state)) ...;
//   auto text = TakeCoreText(bridge.draxoCore, bridge.draxoCore.appRoutesStatus());
//
// Every text the core returns is copied at once and handed back to the core's
// DraxoFreeString exactly once (TakeCoreText); a null result is never handed back.
//
// States: not loaded (no module, no error; a missing file or a failed load leaves it so and
// the next connect tries again), loaded (module and slots set), broken (the library lacks
// a required export: the module stays mapped, every slot stays null and the load error is
// kept for every later connect until the process restarts).

#include <optional>
#include <string>

#include "platform/win/modules/module_port.h"

namespace korvel::runner {


// The core's file name in the vpn folder.
inline constexpr const char* kDraxoCoreFileName = "libdraxo_core.so";
// The sticky load error of a library without every required export.
inline constexpr const char* kDraxoCoreMissingExports =
    "libdraxo_core.so is missing required owned-operation exports";

// One slot per export of the core that the runner calls, in the order the load resolves them.
// The first six are required; the others may be null in a loaded core. The load also requires
// "DraxoStart", "DraxoStop" and "DraxoStatus" to exist, which the runner never calls and so
// keeps no slot for.
struct DraxoCoreSlots {
  using TextResult = char*;

  int (*isRunning)() = nullptr;
  void (*freeString)(char* text) = nullptr;
  TextResult (*prepareStart)(const char* id, const char* features, int forceV1) = nullptr;
  TextResult (*startPrepared)(const char* id, const char* envelope, const char* seed, const char* roots,
                              const char* adapter) = nullptr;
  TextResult (*renewOwned)(const char* id, const char* envelope, const char* roots, const char* features,
                           int forceV1) = nullptr;
  TextResult (*stopOwned)(const char* id) = nullptr;

  int (*state)() = nullptr;
  TextResult (*diagnostics)() = nullptr;
  void (*clearDiagnostics)() = nullptr;
  TextResult (*blockedEvents)() = nullptr;
  TextResult (*prepareStartWithBlockNotice)(const char* id, const char* features, int forceV1,
                                            const char* configuration) = nullptr;
  TextResult (*blockNotice)(const char* id, const char* request) = nullptr;
  void (*clearBlockedEvents)() = nullptr;
  TextResult (*setAppRoutes)(const char* routes) = nullptr;
  TextResult (*appRoutesStatus)() = nullptr;
  TextResult (*qualityMetrics)() = nullptr;
  // The stop of a tunnel that moves, which leaves its adapter open for the next start, and
  // the close of such an adapter when no start took it.
  TextResult (*stopOwnedForMove)(const char* id) = nullptr;
  void (*releaseHeldAdapter)() = nullptr;
};

struct DraxoCoreBinding : DraxoCoreSlots {
  // Set once a library load succeeded (also when it then lacked a required export); never
  // released.
  std::optional<platform::win::ModuleHandle> draxoCoreModule;
  // Non-empty only in the broken state; never changes once set.
  std::string draxoCoreLoadError;
};

// Makes sure the core is loaded with its required exports: true when it is usable, else
// false with `error` set to why. Never loads twice; after a broken load it answers the same
// error every time without trying again. `folder` is the program's vpn folder, none when it
// is unknown.
bool LoadDraxoCore(DraxoCoreBinding& core, platform::win::ModulePort* modules,
                   const std::optional<std::string>& folder, std::string& error);

// The core-present test of the queries: a module is loaded and the method's own slot is set.
// (A broken load has every slot null.)
template <class Slot>
bool DraxoCoreHas(const DraxoCoreBinding& core, Slot slot) {
  return core.draxoCoreModule.has_value() && slot != nullptr;
}

// Copies a text the core returned and hands the pointer back to the core; nullopt for a null
// result (which is not handed back).
std::optional<std::string> TakeCoreText(const DraxoCoreSlots& core, char* text);

}  // namespace korvel::runner
