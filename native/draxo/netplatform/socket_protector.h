#pragma once

// SocketProtector: keeps the core's own sockets on the physical network while the tunnel
// holds the default route, and tells the local network router about that network.

#include <string>

namespace korvel::core::netplatform {

class SocketProtector {
 public:
  virtual ~SocketProtector() = default;
  // Pins a socket that is not yet connected to the physical interface. False when the
  // binding failed (the socket would follow the default route into the tunnel); true when
  // it is bound or no physical interface has ever been seen.
  virtual bool Protect(int fd) = 0;
  // A physical interface is known.
  virtual bool LocalNetworkUp() = 0;
  // The physical network's IPv4 DNS servers and DNS suffixes, comma-separated.
  virtual std::string LocalDNSServers() = 0;
  virtual std::string LocalDNSSuffixes() = 0;
};

}  // namespace korvel::core::netplatform
