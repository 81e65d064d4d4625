#include "platform/toolkit/http/tls_verification.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

namespace korvel::toolkit::http::detail {

namespace {

void freeJob(void*, void* ptr, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<VerifyJob*>(ptr); }

int jobIndex() {
  static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, freeJob);
  return index;
}

// The verdict on a resumed connection, kept on its SSL object: absent, accepted or refused.
int verdictIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
char kAccepted = 'a';
char kRefused = 'r';

time::WallTime toWallTime(const ASN1_TIME* t) {
  std::tm tm{};
  if (t == nullptr || ASN1_TIME_to_tm(t, &tm) != 1) return {};
  return time::WallTime(std::chrono::seconds(timegm(&tm)));
}

std::string nameLine(const X509_NAME* name) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || X509_NAME_print_ex(bio.get(), name, 0, XN_FLAG_RFC2253) < 0) return {};
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(len));
}

PeerCertificate describe(X509* leaf, std::string verifyError) {
  PeerCertificate c;
  unsigned char* der = nullptr;
  const int len = i2d_X509(leaf, &der);
  if (len > 0) {
    c.der.assign(der, der + len);
    OPENSSL_free(der);
  }
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (bio && PEM_write_bio_X509(bio.get(), leaf) == 1) {
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    c.pem.assign(data, static_cast<std::size_t>(n));
  }
  c.subject = nameLine(X509_get_subject_name(leaf));
  c.issuer = nameLine(X509_get_issuer_name(leaf));
  c.validFrom = toWallTime(X509_get0_notBefore(leaf));
  c.validUntil = toWallTime(X509_get0_notAfter(leaf));
  c.verifyError = std::move(verifyError);
  return c;
}

bool looksLikeIp(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;  // IPv6
  for (char c : host) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return !host.empty();
}

// The chain, the name, then the decision, on a store context set up with the leaf and the
// chain the peer sent. A refusal is written to outcome (when given).
int decide(VerifyJob* job, X509_STORE_CTX* store, VerifyOutcome* outcome) {
  const int chainOk = X509_verify_cert(store);
  X509* leaf = X509_STORE_CTX_get0_cert(store);
  if (leaf == nullptr) return 0;
  std::string error;
  if (chainOk != 1) error = X509_verify_cert_error_string(X509_STORE_CTX_get_error(store));
  bool nameOk = false;
  if (looksLikeIp(job->host)) {
    nameOk = X509_check_ip_asc(leaf, job->host.c_str(), 0) == 1;
  } else {
    nameOk = X509_check_host(leaf, job->host.c_str(), job->host.size(), 0, nullptr) == 1;
  }
  if (chainOk == 1 && nameOk) return 1;
  if (error.empty()) error = "host name mismatch";
  if (job->decide) {
    bool accepted = false;
    try {
      accepted = job->decide(describe(leaf, error), job->host, job->port);
    } catch (...) {
      accepted = false;  // a failing decision refuses
    }
    if (accepted) {
      X509_STORE_CTX_set_error(store, X509_V_OK);
      return 1;
    }
  }
  if (outcome != nullptr) {
    outcome->rejected = true;
    outcome->reason = error;
  }
  if (chainOk == 1) X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
  return 0;
}

// Replaces X509_verify_cert for a connection's full handshake.
int verifyChain(X509_STORE_CTX* store, void* arg) {
  auto* job = static_cast<VerifyJob*>(arg);
  return decide(job, store, job->outcome.get());
}

}  // namespace

bool installTlsVerification(SSL_CTX* ctx, VerifyJob job) {
  const int index = jobIndex();
  if (index < 0) return false;
  if (job.security) {
    // The roots read once for every connection, in place of a store filled for this one.
    X509_STORE* store = job.security->trustStore();
    if (store == nullptr) return false;
    SSL_CTX_set_cert_store(ctx, store);
  }
  auto* owned = new VerifyJob(std::move(job));
  if (auto* previous = static_cast<VerifyJob*>(SSL_CTX_get_ex_data(ctx, index))) delete previous;
  if (SSL_CTX_set_ex_data(ctx, index, owned) != 1) {
    delete owned;
    return false;
  }
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_set_cert_verify_callback(ctx, verifyChain, owned);
  return true;
}

bool verifyResumedSession(SSL* ssl, VerifyOutcome& outcome) {
  if (ssl == nullptr || SSL_session_reused(ssl) != 1) return true;
  const int index = verdictIndex();
  if (const void* verdict = SSL_get_ex_data(ssl, index)) return verdict == &kAccepted;
  SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
  auto* job = ctx != nullptr ? static_cast<VerifyJob*>(SSL_CTX_get_ex_data(ctx, jobIndex())) : nullptr;
  X509* leaf = SSL_get0_peer_certificate(ssl);
  bool accepted = false;
  if (job != nullptr && leaf != nullptr) {
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> store(X509_STORE_CTX_new(), X509_STORE_CTX_free);
    // On the client side the chain the session keeps begins with the leaf.
    if (store && X509_STORE_CTX_init(store.get(), SSL_CTX_get_cert_store(ctx), leaf, SSL_get_peer_cert_chain(ssl)) == 1) {
      X509_STORE_CTX_set_default(store.get(), "ssl_server");
      X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(store.get()), SSL_get0_param(ssl));
      accepted = decide(job, store.get(), &outcome) == 1;
    }
  }
  if (!accepted) {
    outcome.rejected = true;
    outcome.reason = "resumed session: " + (outcome.reason.empty() ? std::string("no certificate to check") : outcome.reason);
  }
  ERR_clear_error();
  SSL_set_ex_data(ssl, index, accepted ? &kAccepted : &kRefused);
  return accepted;
}

}  // namespace korvel::toolkit::http::detail
