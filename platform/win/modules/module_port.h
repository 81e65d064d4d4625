#pragma once

// ModulePort: loads a shared library by its full path and looks up its exported functions.
// A loaded library is never unloaded: what it hands out (texts, threads) may outlive every
// caller.
//
//   auto modules = makeLinuxModulePort();
//   if (modules->probe(path).presence == ModulePresence::missing) ...;
//   auto loaded = modules->load(path);          // loaded.module, or loaded.failure
//   auto* fn = modules->symbol(*loaded.module, "Name");   // nullptr when not exported

#include <memory>
#include <optional>
#include <string>

namespace korvel::platform::win {

enum class ModulePresence {
  present,
  // The file, a folder on its path, or the name itself does not exist (or is not a valid
  // name): trying again later may succeed once the file is in place.
  missing,
  // The path could not be examined for another reason (access refused, I/O error).
  unreadable,
};

struct ModuleProbe {
  ModulePresence presence = ModulePresence::missing;
  // Why an unreadable path could not be examined; empty otherwise.
  std::string failure;
};

// An opaque handle of a loaded library.
struct ModuleHandle {
  void* raw = nullptr;
};

struct ModuleLoad {
  std::optional<ModuleHandle> module;
  // The loader's reason when nothing was loaded.
  std::string failure;
};

// The exported function's address; cast to its own type by the caller.
using ModuleSymbol = void (*)();

class ModulePort {
 public:
  virtual ~ModulePort() = default;

  virtual ModuleProbe probe(const std::string& path) = 0;
  // Loads the library with all its references resolved now.
  virtual ModuleLoad load(const std::string& path) = 0;
  virtual ModuleSymbol symbol(ModuleHandle module, const char* name) = 0;
};

std::unique_ptr<ModulePort> makeLinuxModulePort();

}  // namespace korvel::platform::win
