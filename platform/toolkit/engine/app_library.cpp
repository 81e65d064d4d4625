#include "platform/toolkit/engine/app_library.h"

#include <dlfcn.h>

namespace korvel::toolkit::engine {

namespace {

std::string lastDlError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

AppLibraryLoad loadAppEntry(const std::filesystem::path& library, const std::string& symbol) {
  if (library.empty()) return {nullptr, "no app library path was given"};
  dlerror();
  // Never closed (see the header).
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return {nullptr, "cannot load the app library " + library.string() + ": " + lastDlError()};
  dlerror();
  void* found = dlsym(handle, symbol.c_str());
  if (found == nullptr) {
    return {nullptr, "the app library " + library.string() + " has no entry symbol " + symbol + ": " + lastDlError()};
  }
  return {reinterpret_cast<AppEntry>(found), {}};
}

}  // namespace korvel::toolkit::engine
