#pragma once

// SecurityContext: the certificates a TLS client trusts: the system's roots (unless left
// out) and extra roots added from PEM. One process-wide default context serves every
// adapter that is given none; adapters read it at each new connection, so roots added
// later apply to later connections.
//
//   SecurityContext::defaultContext()->addTrustedCertificatesPem(pemText);   // count added
//
// The roots are read into one certificate store once (the system's bundle is parsed the
// first time a connection needs it, not for every connection) and built again only after
// a root was added. Reading the system's bundle takes tens of milliseconds, so the HTTP
// adapter builds the store on a worker (prepareTrustStore()) before a connection needs it.
// Safe to use from several threads.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/toolkit/async/exceptions.h"

typedef struct x509_store_st X509_STORE;

namespace korvel::toolkit::http {

// A PEM text that holds no readable certificate, or a certificate the context already has.
class TlsException : public async::AppException {
 public:
  explicit TlsException(std::string message) : AppException("TlsException", std::move(message)) {}
};

class SecurityContext {
 public:
  explicit SecurityContext(bool withSystemRoots = true) : _withSystemRoots(withSystemRoots) {}
  ~SecurityContext();
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;

  static const std::shared_ptr<SecurityContext>& defaultContext();

  // Adds every certificate of the PEM text; answers how many. Throws TlsException when the
  // text holds no certificate or one that is already trusted here (nothing is added then).
  int addTrustedCertificatesPem(std::string_view pem);

  bool withSystemRoots() const { return _withSystemRoots; }
  // The extra roots, DER-encoded, in the order added.
  std::vector<std::string> extraRootsDer() const;

  // Every root trusted here in one store (partial chains allowed: a trusted intermediate
  // ends a chain). A new reference for each call: the caller frees it, or hands it to a TLS
  // context that takes it over. Null only when the store cannot be made.
  X509_STORE* trustStore() const;
  // Whether the current store is built (trustStore() then answers at once).
  bool trustStoreReady() const;
  // Builds the current store unless it is built: the slow part of trustStore(), for a worker.
  void prepareTrustStore() const;
  // How many times the store was built (once, and once more after each added root).
  int trustStoreBuilds() const;
  // The thread that built the current store last (none before the first build).
  std::thread::id trustStoreBuildThread() const;

 private:
  bool _withSystemRoots;
  mutable std::mutex _mutex;
  std::vector<std::string> _der;
  mutable X509_STORE* _store = nullptr;  // current unless null; rebuilt after an addition
  mutable int _builds = 0;
  mutable std::thread::id _buildThread;
};

}  // namespace korvel::toolkit::http
