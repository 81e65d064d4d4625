#include "platform/toolkit/http/security_context.h"

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>

namespace korvel::toolkit::http {

const std::shared_ptr<SecurityContext>& SecurityContext::defaultContext() {
  static const std::shared_ptr<SecurityContext> context = std::make_shared<SecurityContext>(true);
  return context;
}

int SecurityContext::addTrustedCertificatesPem(std::string_view pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) throw TlsException("cannot read the PEM text");
  std::vector<std::string> found;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    unsigned char* der = nullptr;
    const int len = i2d_X509(cert, &der);
    X509_free(cert);
    if (len <= 0) throw TlsException("cannot encode a certificate of the PEM text");
    found.emplace_back(reinterpret_cast<const char*>(der), static_cast<std::size_t>(len));
    OPENSSL_free(der);
  }
  if (found.empty()) throw TlsException("the PEM text holds no certificate");
  std::lock_guard lock(_mutex);
  for (const std::string& der : found) {
    if (std::find(_der.begin(), _der.end(), der) != _der.end()) {
      throw TlsException("the certificate is already trusted");
    }
  }
  _der.insert(_der.end(), found.begin(), found.end());
  return static_cast<int>(found.size());
}

std::vector<std::string> SecurityContext::extraRootsDer() const {
  std::lock_guard lock(_mutex);
  return _der;
}

}  // namespace korvel::toolkit::http
