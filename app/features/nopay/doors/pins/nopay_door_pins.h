#pragma once

// NopayDoorPins: the key pin of each pinned door host, lower-cased host to pin text. The
// door list fills it from its merged doors (only the server's doors carry pins); the test
// drive's transport sends a request for a host with a pin through the pinned client, whose
// certificate decision is accepts().
//
//   pins.replaceFrom(doorList.doors());
//   if (pins.hasPin(host)) ...;  pins.accepts(host, certificate)

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/nopay/doors/door/door.h"
#include "lib/crypto/bytes.h"
#include "platform/toolkit/http/peer_certificate.h"

namespace korvel::app {

class NopayDoorPins {
 public:
  // Clears the map, then maps the lower-cased host of every pinned door to its pin.
  void replaceFrom(const std::vector<Door>& doors);
  bool hasPin(std::string_view host) const;
  std::optional<std::string> pinFor(std::string_view host) const;
  std::size_t length() const { return _pins.size(); }

  // True only when the host has a pin and the certificate's key digest equals it.
  bool accepts(std::string_view host, crypto::ByteView certificateDer) const;
  bool accepts(std::string_view host, const toolkit::http::PeerCertificate& certificate) const;

 private:
  std::map<std::string, std::string, std::less<>> _pins;
};

}  // namespace korvel::app
