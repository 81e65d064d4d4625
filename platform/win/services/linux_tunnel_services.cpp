#include "platform/win/services/linux_tunnel_services.h"

#include <optional>
#include <string>

#include "lib/rtnl/connection.h"
#include "lib/text/ascii_case.h"
#include "lib/text/utf16.h"
#include "platform/win/errors/win32_error.h"
#include "platform/win/iphelper/linux_iphelper.h"

namespace korvel::platform::win {

namespace {

class ManagerHandle final : public ServiceManagerHandle {
 public:
  explicit ManagerHandle(std::unique_ptr<ServiceManagerHandle> inner) : inner(std::move(inner)) {}
  std::unique_ptr<ServiceManagerHandle> inner;
};

class TunnelServiceHandle final : public ServiceHandle {
 public:
  explicit TunnelServiceHandle(std::string link) : link(std::move(link)) {}
  std::string link;
};

// The tunnel a WireGuard tunnel service is named for; nullopt for any other service.
std::optional<std::string> tunnelOf(const std::u16string& service) {
  const std::string name = text::utf8FromUtf16Lossy(service);
  const std::string_view prefix = kWireGuardTunnelServicePrefix;
  if (name.size() <= prefix.size() || !text::startsWithIgnoringAsciiCase(name, prefix)) return std::nullopt;
  return name.substr(prefix.size());
}

class LinuxTunnelServicePort final : public ServicePort {
 public:
  LinuxTunnelServicePort(std::shared_ptr<rtnl::Connection> rtnetlink, std::unique_ptr<ServicePort> others)
      : _rtnetlink(std::move(rtnetlink)), _others(std::move(others)) {}

  ManagerOpenResult openManager(ManagerAccess access) override {
    auto inner = _others->openManager(access);
    if (!inner.handle) return inner;
    return {std::make_unique<ManagerHandle>(std::move(inner.handle)), 0};
  }

  ServiceOpenResult openService(ServiceManagerHandle& manager, const std::u16string& name,
                                ServiceAccess access) override {
    auto* ours = dynamic_cast<ManagerHandle*>(&manager);
    if (ours == nullptr) return {nullptr, code(Win32Error::invalidHandle)};
    const auto tunnel = tunnelOf(name);
    if (!tunnel) return _others->openService(*ours->inner, name, access);
    std::uint32_t error = 0;
    if (!linkExists(*tunnel, error)) return {nullptr, error != 0 ? error : code(Win32Error::serviceDoesNotExist)};
    return {std::make_unique<TunnelServiceHandle>(*tunnel), 0};
  }

  ServiceStatusResult queryStatus(ServiceHandle& service) override {
    auto* tunnel = dynamic_cast<TunnelServiceHandle*>(&service);
    if (tunnel == nullptr) return _others->queryStatus(service);
    std::uint32_t error = 0;
    const bool running = linkExists(tunnel->link, error);
    if (error != 0) return {.ok = false, .status = {}, .error = error};
    return {.ok = true,
            .status = {.currentState = code(running ? ServiceState::running : ServiceState::stopped)},
            .error = 0};
  }

 private:
  // `error` is set when the links cannot be listed.
  bool linkExists(const std::string& name, std::uint32_t& error) {
    const auto link = _rtnetlink->linkNamed(name);
    if (!link.ok()) {
      error = win32CodeOf(link.status);
      if (error == 0) error = code(Win32Error::genFailure);
      return false;
    }
    return link.value.has_value();
  }

  std::shared_ptr<rtnl::Connection> _rtnetlink;
  std::unique_ptr<ServicePort> _others;
};

}  // namespace

std::unique_ptr<ServicePort> makeLinuxTunnelServicePort(std::shared_ptr<rtnl::Connection> rtnetlink,
                                                        std::unique_ptr<ServicePort> others) {
  return std::make_unique<LinuxTunnelServicePort>(std::move(rtnetlink), std::move(others));
}

}  // namespace korvel::platform::win
