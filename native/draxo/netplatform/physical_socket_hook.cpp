/*
 * Wraps a protector in callables that own a share of it, so it stays alive for as long as a dialer
 * keeps the callable.
 */
#include "native/draxo/netplatform/physical_socket_hook.h"

namespace korvel::core::netplatform {

runtime::SocketHook physicalSocketHook(std::shared_ptr<physicalProtect> protect) {
  return [protect = std::move(protect)](runtime::SocketControl& socket) {
    return protect->bindPhysical(socket.nativeHandle());
  };
}

std::function<bool(int fd)> protectFunction(std::shared_ptr<SocketProtector> protector) {
  return [protector = std::move(protector)](int fd) { return protector->Protect(fd); };
}

}  // namespace korvel::core::netplatform
