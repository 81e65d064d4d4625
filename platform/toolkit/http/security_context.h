#pragma once

// SecurityContext: the certificates a TLS client trusts: the system's roots (unless left
// out) and extra roots added from PEM. One process-wide default context serves every
// adapter that is given none; adapters read it at each new connection, so roots added
// later apply to later connections.
//
//   SecurityContext::defaultContext()->addTrustedCertificatesPem(pemText);   // count added

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::toolkit::http {

// A PEM text that holds no readable certificate, or a certificate the context already has.
class TlsException : public async::AppException {
 public:
  explicit TlsException(std::string message) : AppException("TlsException", std::move(message)) {}
};

class SecurityContext {
 public:
  explicit SecurityContext(bool withSystemRoots = true) : _withSystemRoots(withSystemRoots) {}

  static const std::shared_ptr<SecurityContext>& defaultContext();

  // Adds every certificate of the PEM text; answers how many. Throws TlsException when the
  // text holds no certificate or one that is already trusted here (nothing is added then).
  int addTrustedCertificatesPem(std::string_view pem);

  bool withSystemRoots() const { return _withSystemRoots; }
  // The extra roots, DER-encoded, in the order added.
  std::vector<std::string> extraRootsDer() const;

 private:
  bool _withSystemRoots;
  mutable std::mutex _mutex;
  std::vector<std::string> _der;
};

}  // namespace korvel::toolkit::http
