/*
 * Loads the tunnel core library, resolves its exports into function pointers and copies out the
 * texts it returns. A load runs from the kept state through the file probe and the load itself to
 * the export check, and the binding gets its slots only when that check passes. Failures before
 * the check leave the binding untouched, so a later call tries again; a library that fails the
 * check leaves an error that ends later calls at once.
 */
#include "windows/vpn_bridge/draxo/core/core_binding.h"

#include <utility>

#include "platform/win/files/path_text.h"

namespace korvel::runner {

namespace {

// How the core is built from this source tree, named in the not-found error.
constexpr const char* kDraxoCoreBuildHint = "cmake --build build --target draxo_core";

// Slot is deduced from the field, so the symbol is cast to whatever signature the field declares.
// The cast checks nothing: a declaration in DraxoCoreSlots has to match the export of that name.
template <class Slot>
void resolve(platform::win::ModulePort& modules, platform::win::ModuleHandle module, const char* name,
             Slot& slot) {
  slot = reinterpret_cast<Slot>(modules.symbol(module, name));
}

// Exports the load requires although the runner never calls them: a library without one is
// not a complete core.
constexpr const char* kRequiredUncalledExports[] = {"DraxoStart", "DraxoStop", "DraxoStatus"};

// Every export by its exact name, in slot order.
DraxoCoreSlots resolveSlots(platform::win::ModulePort& modules, platform::win::ModuleHandle module) {
  // A symbol that is not found leaves its slot null without stopping the rest; hasRequired decides
  // afterwards which nulls are acceptable.
  DraxoCoreSlots slots;
  resolve(modules, module, "DraxoIsRunning", slots.isRunning);
  resolve(modules, module, "DraxoFreeString", slots.freeString);
  resolve(modules, module, "DraxoPrepareStart", slots.prepareStart);
  resolve(modules, module, "DraxoStartPrepared", slots.startPrepared);
  resolve(modules, module, "DraxoRenewOwned", slots.renewOwned);
  resolve(modules, module, "DraxoStopOwned", slots.stopOwned);
  resolve(modules, module, "DraxoState", slots.state);
  resolve(modules, module, "DraxoDiagnostics", slots.diagnostics);
  resolve(modules, module, "DraxoClearDiagnostics", slots.clearDiagnostics);
  resolve(modules, module, "DraxoBlockedEvents", slots.blockedEvents);
  resolve(modules, module, "DraxoPrepareStartWithBlockNotice", slots.prepareStartWithBlockNotice);
  resolve(modules, module, "DraxoBlockNotice", slots.blockNotice);
  resolve(modules, module, "DraxoClearBlockedEvents", slots.clearBlockedEvents);
  resolve(modules, module, "DraxoSetAppRoutes", slots.setAppRoutes);
  resolve(modules, module, "DraxoAppRoutesStatus", slots.appRoutesStatus);
  resolve(modules, module, "DraxoQualityMetrics", slots.qualityMetrics);
  resolve(modules, module, "DraxoStopOwnedForMove", slots.stopOwnedForMove);
  resolve(modules, module, "DraxoReleaseHeldAdapter", slots.releaseHeldAdapter);
  return slots;
}

// The uncalled exports have no slot to test, so they are looked up by name. Slots not tested here
// may be null in a loaded core, so their callers need DraxoCoreHas first.
bool hasRequired(platform::win::ModulePort& modules, platform::win::ModuleHandle module,
                 const DraxoCoreSlots& slots) {
  for (const char* name : kRequiredUncalledExports) {
    if (modules.symbol(module, name) == nullptr) return false;
  }
  return slots.isRunning != nullptr && slots.freeString != nullptr && slots.prepareStart != nullptr &&
         slots.startPrepared != nullptr && slots.renewOwned != nullptr && slots.stopOwned != nullptr;
}

}  // namespace

bool LoadDraxoCore(DraxoCoreBinding& core, platform::win::ModulePort* modules,
                   const std::optional<std::string>& folder, std::string& error) {
  // Tested before the module, because a library with missing exports sets both; in the other order
  // the second call would report it as usable.
  if (!core.draxoCoreLoadError.empty()) {
    error = core.draxoCoreLoadError;
    return false;
  }
  if (core.draxoCoreModule) return true;

  if (modules == nullptr) {
    error = std::string(kDraxoCoreFileName) + " cannot be loaded: no module loader";
    return false;
  }
  if (!folder) {
    error = std::string(kDraxoCoreFileName) + " cannot be found: the program's folder is unknown";
    return false;
  }
  const std::string path = platform::win::joinPath(*folder, kDraxoCoreFileName);

  // Probing before the load gives a missing file and an unreadable one messages of their own.
  const auto probe = modules->probe(path);
  if (probe.presence == platform::win::ModulePresence::missing) {
    error = std::string(kDraxoCoreFileName) + " not found in " + *folder + " (build it with " +
            kDraxoCoreBuildHint + ")";
    return false;
  }
  if (probe.presence == platform::win::ModulePresence::unreadable) {
    error = std::string(kDraxoCoreFileName) + " cannot be read in " + *folder + ": " + probe.failure;
    return false;
  }

  auto loaded = modules->load(path);
  if (!loaded.module) {
    error = std::string("dlopen(") + kDraxoCoreFileName + ") failed: " + loaded.failure;
    return false;
  }

  const DraxoCoreSlots slots = resolveSlots(*modules, *loaded.module);
  // Stored before the export check, so the handle is kept even when the check fails, while the
  // slots in the binding stay null.
  core.draxoCoreModule = *loaded.module;
  if (!hasRequired(*modules, *loaded.module, slots)) {
    core.draxoCoreLoadError = kDraxoCoreMissingExports;
    error = core.draxoCoreLoadError;
    return false;
  }
  // Assigning through the base part replaces all slots together and leaves the module handle and
  // the error text as they are.
  static_cast<DraxoCoreSlots&>(core) = slots;
  return true;
}

std::optional<std::string> TakeCoreText(const DraxoCoreSlots& core, char* text) {
  if (text == nullptr) return std::nullopt;
  // The copy has to come first, since the pointer must not be read once freeString has taken it
  // back.
  std::string copy(text);
  if (core.freeString != nullptr) core.freeString(text);
  return copy;
}

}  // namespace korvel::runner
