#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/win/modules/module_port.h"

namespace korvel::platform::win {

namespace {

class LinuxModulePort final : public ModulePort {
 public:
  ModuleProbe probe(const std::string& path) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return {ModulePresence::missing, {}};
      return {ModulePresence::present, {}};
    }
    const int error = errno;
    switch (error) {
      case ENOENT:
      case ENOTDIR:
      case ENAMETOOLONG:
      case EINVAL:
        return {ModulePresence::missing, {}};
      default:
        return {ModulePresence::unreadable, std::strerror(error)};
    }
  }

  ModuleLoad load(const std::string& path) override {
    ::dlerror();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* reason = ::dlerror();
      return {std::nullopt, reason != nullptr ? reason : "unknown loader failure"};
    }
    return {ModuleHandle{handle}, {}};
  }

  ModuleSymbol symbol(ModuleHandle module, const char* name) override {
    if (module.raw == nullptr) return nullptr;
    void* address = ::dlsym(module.raw, name);
    return reinterpret_cast<ModuleSymbol>(address);
  }
};

}  // namespace

std::unique_ptr<ModulePort> makeLinuxModulePort() { return std::make_unique<LinuxModulePort>(); }

}  // namespace korvel::platform::win
