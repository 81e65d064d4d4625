#include "platform/toolkit/http/security_context.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <algorithm>

namespace korvel::toolkit::http {

namespace {

// Where the system's roots are: the bundle and folder libcurl was built to trust, else
// OpenSSL's defaults.
void loadSystemRoots(X509_STORE* store) {
  char* bundle = nullptr;
  char* folder = nullptr;
  std::string bundlePath, folderPath;
  if (CURL* probe = curl_easy_init()) {
    if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle != nullptr) bundlePath = bundle;
    if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &folder) == CURLE_OK && folder != nullptr) folderPath = folder;
    curl_easy_cleanup(probe);
  }
  bool loaded = false;
  if (!bundlePath.empty()) loaded = X509_STORE_load_file(store, bundlePath.c_str()) == 1 || loaded;
  // A folder of hashed names is read lazily, one certificate when a chain asks for it.
  if (!folderPath.empty()) loaded = X509_STORE_load_path(store, folderPath.c_str()) == 1 || loaded;
  if (!loaded) X509_STORE_set_default_paths(store);
  ERR_clear_error();
}

}  // namespace

SecurityContext::~SecurityContext() { X509_STORE_free(_store); }

const std::shared_ptr<SecurityContext>& SecurityContext::defaultContext() {
  // Created on first use and never freed: its store must not be freed after OpenSSL's own
  // clean-up at exit.
  static const auto* context = new std::shared_ptr<SecurityContext>(std::make_shared<SecurityContext>(true));
  return *context;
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
  // Connections made from now on see the new roots; those holding the old store keep it.
  X509_STORE_free(_store);
  _store = nullptr;
  return static_cast<int>(found.size());
}

std::vector<std::string> SecurityContext::extraRootsDer() const {
  std::lock_guard lock(_mutex);
  return _der;
}

X509_STORE* SecurityContext::trustStore() const {
  std::lock_guard lock(_mutex);
  if (_store == nullptr) {
    X509_STORE* store = X509_STORE_new();
    if (store == nullptr) return nullptr;
    if (_withSystemRoots) loadSystemRoots(store);
    for (const std::string& der : _der) {
      const auto* p = reinterpret_cast<const unsigned char*>(der.data());
      X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size()));
      if (cert == nullptr) continue;
      X509_STORE_add_cert(store, cert);  // one the system already trusts is fine
      X509_free(cert);
    }
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN);
    ERR_clear_error();
    _store = store;
    ++_builds;
    _buildThread = std::this_thread::get_id();
  }
  X509_STORE_up_ref(_store);
  return _store;
}

bool SecurityContext::trustStoreReady() const {
  std::lock_guard lock(_mutex);
  return _store != nullptr;
}

void SecurityContext::prepareTrustStore() const {
  if (X509_STORE* store = trustStore()) X509_STORE_free(store);
}

std::thread::id SecurityContext::trustStoreBuildThread() const {
  std::lock_guard lock(_mutex);
  return _buildThread;
}

int SecurityContext::trustStoreBuilds() const {
  std::lock_guard lock(_mutex);
  return _builds;
}

}  // namespace korvel::toolkit::http
