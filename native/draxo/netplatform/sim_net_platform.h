#pragma once

// SimNetPlatform: an in-memory NetPlatform whose every answer a test sets, and which
// counts its reads and records its bindings. Safe from any thread.
//
//   auto sim = std::make_shared<SimNetPlatform>();
//   sim->setRoutes({{.interfaceLuid = 0x6000000000007, .interfaceIndex = 7, .nextHop = gw}});
//   sim->setInterface(7, {.luid = 0x6000000000007, .connected = true, .type = ifTypeEthernet});

#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "native/draxo/netplatform/net_platform.h"

namespace korvel::core::netplatform {

class SimNetPlatform final : public NetPlatform {
 public:
  struct Process {
    std::string imagePath;
    std::optional<std::uint64_t> started;
  };
  struct Binding {
    int fd;
    std::uint32_t index;
  };

  // What the platform answers. A set error makes that read fail.
  void setRoutes(std::vector<RouteRow> routes);
  void failRoutes(runtime::Error error);
  void setInterface(std::uint32_t index, InterfaceFacts facts);
  void removeInterface(std::uint32_t index);
  void setAdapters(std::vector<AdapterRecord> adapters);
  void failAdapters(runtime::Error error);
  void setRegistryString(std::string path, std::string name, std::string value);
  void failBindings(runtime::Error error);
  void setBestInterface(const netstack::IpAddress& destination, std::uint32_t index);
  void setSockets(std::vector<appowner::Socket> sockets);
  void failSockets(runtime::Error error);
  void setProcess(std::uint32_t pid, Process process);
  void removeProcess(std::uint32_t pid);
  // Runs inside Sockets() before it answers, outside the sim's lock (to hold a read open).
  void onSocketsRead(std::function<void()> hook);
  // Runs inside ImagePath() after the path is taken, outside the sim's lock.
  void onImagePathRead(std::function<void(std::uint32_t pid)> hook);

  // What was asked of it.
  int routeReads() const;
  int adapterReads() const;
  int registryReads() const;
  int socketReads() const;
  int imagePathReads() const;
  std::vector<Binding> bindings() const;
  // The sockets given the program's mark, in order.
  std::vector<int> markedSockets() const;

  runtime::Result<std::vector<RouteRow>> ipv4Routes() override;
  runtime::Result<InterfaceFacts> interfaceFacts(std::uint32_t index) override;
  runtime::Result<std::vector<AdapterRecord>> adapters() override;
  std::optional<std::string> registryString(std::string_view path, std::string_view name) override;
  runtime::Error bindToInterface(int fd, std::uint32_t index) override;
  runtime::Error markProgramSocket(int fd) override;
  runtime::Result<std::uint32_t> bestInterface(const netstack::IpAddress& destination) override;
  runtime::Result<std::vector<appowner::Socket>> Sockets() override;
  std::string ImagePath(std::uint32_t pid) override;
  std::optional<std::uint64_t> Started(std::uint32_t pid) override;

 private:
  mutable std::mutex _mutex;
  std::vector<RouteRow> _routes;
  runtime::Error _routesError;
  std::map<std::uint32_t, InterfaceFacts> _interfaces;
  std::vector<AdapterRecord> _adapters;
  runtime::Error _adaptersError;
  std::map<std::pair<std::string, std::string>, std::string> _registry;
  runtime::Error _bindError;
  std::vector<Binding> _bindings;
  std::vector<int> _marked;
  std::map<netstack::IpAddress, std::uint32_t> _best;
  std::vector<appowner::Socket> _sockets;
  runtime::Error _socketsError;
  std::map<std::uint32_t, Process> _processes;
  std::function<void()> _socketsHook;
  std::function<void(std::uint32_t)> _imagePathHook;
  int _routeReads = 0;
  int _adapterReads = 0;
  int _registryReads = 0;
  int _socketReads = 0;
  int _imagePathReads = 0;
};

}  // namespace korvel::core::netplatform
