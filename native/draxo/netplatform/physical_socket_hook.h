#pragma once

// The protector as the dialers take it: a pre-connect socket hook (runtime::SocketHook) that
// fails the connect attempt when the physical binding fails, and the plain form the ports
// package takes (fd -> bound).
//
//   runtime::TcpDialOptions options{.beforeConnect = physicalSocketHook(protect)};
//   ports::Dialer ports(..., protectFunction(protect));

#include <functional>
#include <memory>

#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/netplatform/physical_protect.h"

namespace korvel::core::netplatform {

runtime::SocketHook physicalSocketHook(std::shared_ptr<physicalProtect> protect);
std::function<bool(int fd)> protectFunction(std::shared_ptr<SocketProtector> protector);

}  // namespace korvel::core::netplatform
