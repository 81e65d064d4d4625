#include "app/features/nopay/doors/pins/nopay_door_pins.h"

#include "app/features/nopay/doors/pins/nopay_spki.h"
#include "lib/text/ascii_case.h"

namespace korvel::app {

void NopayDoorPins::replaceFrom(const std::vector<Door>& doors) {
  _pins.clear();
  for (const Door& door : doors) {
    if (door.spkiSha256 && !door.spkiSha256->empty()) _pins[text::asciiLower(door.host)] = *door.spkiSha256;
  }
}

bool NopayDoorPins::hasPin(std::string_view host) const { return _pins.contains(text::asciiLower(host)); }

std::optional<std::string> NopayDoorPins::pinFor(std::string_view host) const {
  auto it = _pins.find(text::asciiLower(host));
  if (it == _pins.end()) return std::nullopt;
  return it->second;
}

bool NopayDoorPins::accepts(std::string_view host, crypto::ByteView certificateDer) const {
  const std::optional<std::string> pin = pinFor(host);
  if (!pin) return false;
  const std::optional<std::string> presented = NopaySpki::sha256Base64(certificateDer);
  if (!presented) return false;
  return NopaySpki::samePin(*presented, *pin);
}

bool NopayDoorPins::accepts(std::string_view host, const toolkit::http::PeerCertificate& certificate) const {
  return accepts(host, crypto::ByteView(certificate.der.data(), certificate.der.size()));
}

}  // namespace korvel::app
