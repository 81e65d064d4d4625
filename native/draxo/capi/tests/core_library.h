#pragma once

// The built libdraxo_core loaded as the runner loads it: dlopen of the file and dlsym of
// every export by name.

#include <dlfcn.h>

#include <string>

namespace korvel::core::capi::testing {

struct CoreLibrary {
  using Text0 = char* (*)();
  using Int0 = int (*)();
  using Void0 = void (*)();

  void* handle = nullptr;
  char* (*PrepareStart)(const char*, const char*, int) = nullptr;
  char* (*PrepareStartWithBlockNotice)(const char*, const char*, int, const char*) = nullptr;
  char* (*StartPrepared)(const char*, const char*, const char*, const char*, const char*) = nullptr;
  char* (*StopOwned)(const char*) = nullptr;
  char* (*RenewOwned)(const char*, const char*, const char*, const char*, int) = nullptr;
  char* (*BlockNotice)(const char*, const char*) = nullptr;
  Int0 State = nullptr;
  Int0 IsRunning = nullptr;
  Text0 Status = nullptr;
  Text0 QualityMetrics = nullptr;
  Text0 Diagnostics = nullptr;
  Void0 ClearDiagnostics = nullptr;
  Text0 BlockedEvents = nullptr;
  Void0 ClearBlockedEvents = nullptr;
  char* (*SetAppRoutes)(const char*) = nullptr;
  Text0 AppRoutesStatus = nullptr;
  void (*SetFeatures)(const char*, int) = nullptr;
  char* (*Start)(const char*, const char*, const char*, const char*) = nullptr;
  char* (*Renew)(const char*, const char*) = nullptr;
  Void0 Stop = nullptr;
  void (*FreeString)(char*) = nullptr;

  // Loads the library at `path`; `error` names what failed.
  bool load(const char* path, std::string& error) {
    handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = dlerror();
      return false;
    }
    bool ok = true;
    auto bind = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
      if (fn == nullptr) {
        ok = false;
        error += std::string(name) + " missing; ";
      }
    };
    bind(PrepareStart, "DraxoPrepareStart");
    bind(PrepareStartWithBlockNotice, "DraxoPrepareStartWithBlockNotice");
    bind(StartPrepared, "DraxoStartPrepared");
    bind(StopOwned, "DraxoStopOwned");
    bind(RenewOwned, "DraxoRenewOwned");
    bind(BlockNotice, "DraxoBlockNotice");
    bind(State, "DraxoState");
    bind(IsRunning, "DraxoIsRunning");
    bind(Status, "DraxoStatus");
    bind(QualityMetrics, "DraxoQualityMetrics");
    bind(Diagnostics, "DraxoDiagnostics");
    bind(ClearDiagnostics, "DraxoClearDiagnostics");
    bind(BlockedEvents, "DraxoBlockedEvents");
    bind(ClearBlockedEvents, "DraxoClearBlockedEvents");
    bind(SetAppRoutes, "DraxoSetAppRoutes");
    bind(AppRoutesStatus, "DraxoAppRoutesStatus");
    bind(SetFeatures, "DraxoSetFeatures");
    bind(Start, "DraxoStart");
    bind(Renew, "DraxoRenew");
    bind(Stop, "DraxoStop");
    bind(FreeString, "DraxoFreeString");
    return ok;
  }

  // Copies a text result and releases it, as the runner does; a null result reads as
  // "<null>" so that a test sees it.
  std::string take(char* text) const {
    if (text == nullptr) return "<null>";
    std::string copy(text);
    FreeString(text);
    return copy;
  }
};

}  // namespace korvel::core::capi::testing
