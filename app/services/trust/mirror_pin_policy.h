#pragma once

// MirrorPinPolicy: the bad-certificate decision for the backend's mirrors. A certificate
// that normal verification refused is still accepted for a one-label subdomain of a mirror
// parent domain, on port 443, inside its validity period, when its public key matches a
// built-in pin. Everything else stays refused.
//
//   MirrorPinPolicy policy({.parentDomains = {"korvel-mirror.test", "korvel-backup.test"}});
//   bool ok = policy.accepts(certificate, host, port, clock.wallNow());

#include <string>
#include <string_view>
#include <vector>

#include "lib/time/clock.h"
#include "platform/toolkit/http/peer_certificate.h"

namespace korvel::app {

struct MirrorPinSettings {
  // Tried in this order; the first the host ends in decides.
  std::vector<std::string> parentDomains;
  // Empty: the built-in pins.
  std::vector<std::string> pins;
};

class MirrorPinPolicy {
 public:
  explicit MirrorPinPolicy(MirrorPinSettings settings);

  bool accepts(const toolkit::http::PeerCertificate& certificate, std::string_view host, int port,
               time::WallTime now) const;

  // Whether the lower-cased host is a single-label subdomain of one of the parent domains.
  bool isMirrorSubdomain(std::string_view host) const;
  const MirrorPinSettings& settings() const { return _settings; }

 private:
  MirrorPinSettings _settings;
};

}  // namespace korvel::app
