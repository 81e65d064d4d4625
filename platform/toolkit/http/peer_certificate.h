#pragma once

// The peer certificate a bad-certificate decision sees: the leaf that failed chain or
// host-name verification, with the host and port the request was made to.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/time/clock.h"

namespace korvel::toolkit::http {

struct PeerCertificate {
  std::vector<std::uint8_t> der;
  std::string pem;
  std::string subject;  // one-line form, e.g. "CN=ru.mirror.test"
  std::string issuer;
  time::WallTime validFrom;
  time::WallTime validUntil;
  // Why normal verification refused it ("self-signed certificate", "host name mismatch").
  std::string verifyError;
};

// True accepts the certificate and lets the connection proceed. Runs on the executor's
// thread, inside the TLS handshake; it must answer at once.
using BadCertificateCallback =
    std::function<bool(const PeerCertificate& certificate, const std::string& host, int port)>;

}  // namespace korvel::toolkit::http
