/*
 * Answers platform queries from values that the setters store, with one mutex guarding those
 * values, the counters and the logs. Where an error is stored for routes, adapters or sockets, it
 * wins over the stored rows until new rows are set. The two reads that take a hook copy it under
 * the lock and call it after releasing the lock, so a hook may call back into the same object.
 */
#include "native/draxo/netplatform/sim_net_platform.h"

namespace korvel::core::netplatform {

namespace {

runtime::Error notFound(std::string what) { return runtime::Error::make(runtime::ErrorKind::other, std::move(what)); }

}  // namespace

void SimNetPlatform::setRoutes(std::vector<RouteRow> routes) {
  std::lock_guard lock(_mutex);
  _routes = std::move(routes);
  _routesError = {};
}

// The stored rows stay in place; reads fail until setRoutes clears the error.
void SimNetPlatform::failRoutes(runtime::Error error) {
  std::lock_guard lock(_mutex);
  _routesError = std::move(error);
}

void SimNetPlatform::setInterface(std::uint32_t index, InterfaceFacts facts) {
  std::lock_guard lock(_mutex);
  _interfaces[index] = facts;
}

void SimNetPlatform::removeInterface(std::uint32_t index) {
  std::lock_guard lock(_mutex);
  _interfaces.erase(index);
}

void SimNetPlatform::setAdapters(std::vector<AdapterRecord> adapters) {
  std::lock_guard lock(_mutex);
  _adapters = std::move(adapters);
  _adaptersError = {};
}

void SimNetPlatform::failAdapters(runtime::Error error) {
  std::lock_guard lock(_mutex);
  _adaptersError = std::move(error);
}

void SimNetPlatform::setRegistryString(std::string path, std::string name, std::string value) {
  std::lock_guard lock(_mutex);
  _registry[{std::move(path), std::move(name)}] = std::move(value);
}

// The setters of other values do not reset this error; passing an empty Error lets bindings
// succeed again.
void SimNetPlatform::failBindings(runtime::Error error) {
  std::lock_guard lock(_mutex);
  _bindError = std::move(error);
}

void SimNetPlatform::setBestInterface(const netstack::IpAddress& destination, std::uint32_t index) {
  std::lock_guard lock(_mutex);
  _best[destination] = index;
}

void SimNetPlatform::setSockets(std::vector<appowner::Socket> sockets) {
  std::lock_guard lock(_mutex);
  _sockets = std::move(sockets);
  _socketsError = {};
}

void SimNetPlatform::failSockets(runtime::Error error) {
  std::lock_guard lock(_mutex);
  _socketsError = std::move(error);
}

// Replaces the whole record. Setting the same pid with another start time therefore plays a
// process id being reused.
void SimNetPlatform::setProcess(std::uint32_t pid, Process process) {
  std::lock_guard lock(_mutex);
  _processes[pid] = std::move(process);
}

void SimNetPlatform::removeProcess(std::uint32_t pid) {
  std::lock_guard lock(_mutex);
  _processes.erase(pid);
}

// An empty function turns the hook off.
void SimNetPlatform::onSocketsRead(std::function<void()> hook) {
  std::lock_guard lock(_mutex);
  _socketsHook = std::move(hook);
}

void SimNetPlatform::onImagePathRead(std::function<void(std::uint32_t)> hook) {
  std::lock_guard lock(_mutex);
  _imagePathHook = std::move(hook);
}

int SimNetPlatform::routeReads() const {
  std::lock_guard lock(_mutex);
  return _routeReads;
}

int SimNetPlatform::adapterReads() const {
  std::lock_guard lock(_mutex);
  return _adapterReads;
}

int SimNetPlatform::registryReads() const {
  std::lock_guard lock(_mutex);
  return _registryReads;
}

int SimNetPlatform::socketReads() const {
  std::lock_guard lock(_mutex);
  return _socketReads;
}

int SimNetPlatform::imagePathReads() const {
  std::lock_guard lock(_mutex);
  return _imagePathReads;
}

std::vector<SimNetPlatform::Binding> SimNetPlatform::bindings() const {
  std::lock_guard lock(_mutex);
  return _bindings;
}

std::vector<int> SimNetPlatform::markedSockets() const {
  std::lock_guard lock(_mutex);
  return _marked;
}

runtime::Result<std::vector<RouteRow>> SimNetPlatform::ipv4Routes() {
  std::lock_guard lock(_mutex);
  // Counted before the error check, so a failed read counts too.
  ++_routeReads;
  if (_routesError) return _routesError;
  return _routes;
}

runtime::Result<InterfaceFacts> SimNetPlatform::interfaceFacts(std::uint32_t index) {
  std::lock_guard lock(_mutex);
  auto it = _interfaces.find(index);
  if (it == _interfaces.end()) return notFound("no interface " + std::to_string(index));
  return it->second;
}

runtime::Result<std::vector<AdapterRecord>> SimNetPlatform::adapters() {
  std::lock_guard lock(_mutex);
  ++_adapterReads;
  if (_adaptersError) return _adaptersError;
  return _adapters;
}

std::optional<std::string> SimNetPlatform::registryString(std::string_view path, std::string_view name) {
  std::lock_guard lock(_mutex);
  ++_registryReads;
  // Path and name are compared byte for byte, so a different letter case finds nothing.
  auto it = _registry.find({std::string(path), std::string(name)});
  if (it == _registry.end()) return std::nullopt;
  return it->second;
}

runtime::Error SimNetPlatform::bindToInterface(int fd, std::uint32_t index) {
  std::lock_guard lock(_mutex);
  // A refused binding is not recorded; bindings() lists only those that succeeded.
  if (_bindError) return _bindError;
  _bindings.push_back({fd, index});
  return {};
}

runtime::Error SimNetPlatform::markProgramSocket(int fd) {
  std::lock_guard lock(_mutex);
  _marked.push_back(fd);
  return {};
}

runtime::Result<std::uint32_t> SimNetPlatform::bestInterface(const netstack::IpAddress& destination) {
  std::lock_guard lock(_mutex);
  auto it = _best.find(destination);
  if (it == _best.end()) return runtime::Error::make(runtime::ErrorKind::unreachable, "no route");
  return it->second;
}

runtime::Result<std::vector<appowner::Socket>> SimNetPlatform::Sockets() {
  std::function<void()> hook;
  {
    std::lock_guard lock(_mutex);
    ++_socketReads;
    hook = _socketsHook;
  }
  // The mutex is not recursive, so a hook that calls setSockets would deadlock if the lock were
  // still held here.
  if (hook) hook();
  std::lock_guard lock(_mutex);
  // Error and rows are looked at only after the hook returns, so what the hook changes shows up in
  // this very answer.
  if (_socketsError) return _socketsError;
  return _sockets;
}

std::string SimNetPlatform::ImagePath(std::uint32_t pid) {
  std::string path;
  std::function<void(std::uint32_t)> hook;
  {
    std::lock_guard lock(_mutex);
    ++_imagePathReads;
    // Taken before the hook runs, the reverse of Sockets(): a hook that removes the process leaves
    // this path intact, but a following Started() finds nothing. An unknown pid gives "".
    if (auto it = _processes.find(pid); it != _processes.end()) path = it->second.imagePath;
    hook = _imagePathHook;
  }
  if (hook) hook(pid);
  return path;
}

std::optional<std::uint64_t> SimNetPlatform::Started(std::uint32_t pid) {
  std::lock_guard lock(_mutex);
  auto it = _processes.find(pid);
  // A known process stored without a start time gives the same nullopt as an unknown one.
  if (it == _processes.end()) return std::nullopt;
  return it->second.started;
}

}  // namespace korvel::core::netplatform
