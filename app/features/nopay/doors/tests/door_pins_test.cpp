#include "app/features/nopay/doors/pins/nopay_door_pins.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "app/features/nopay/doors/pins/nopay_spki.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Issued {
  Bytes der;
  std::string pin;  // base64 SHA-256 of the key's DER SubjectPublicKeyInfo, as OpenSSL encodes it
};

// A self-signed certificate made by OpenSSL: version 3 (with the explicit version element)
// or version 1 (without it).
Issued issue(EVP_PKEY* key, long version, const char* commonName) {
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  X509_set_version(cert.get(), version);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 4242);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key);
  EXPECT_GT(X509_sign(cert.get(), key, EVP_sha256()), 0);

  Issued out;
  const int n = i2d_X509(cert.get(), nullptr);
  out.der.resize(static_cast<std::size_t>(n));
  unsigned char* p = out.der.data();
  i2d_X509(cert.get(), &p);
  const int k = i2d_PUBKEY(key, nullptr);
  Bytes spki(static_cast<std::size_t>(k));
  unsigned char* q = spki.data();
  i2d_PUBKEY(key, &q);
  out.pin = crypto::base64Encode(crypto::sha256(spki));
  return out;
}

struct Keys {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec{EVP_EC_gen("P-256"), EVP_PKEY_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> rsa{EVP_RSA_gen(2048), EVP_PKEY_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> other{EVP_EC_gen("P-256"), EVP_PKEY_free};
};

Keys& keys() {
  static Keys k;
  return k;
}

TEST(NopaySpkiTest, FindsTheKeyOfRealCertificates) {
  struct Case {
    const char* name;
    EVP_PKEY* key;
    long version;
  };
  const std::vector<Case> cases = {
      {"EC, version 3", keys().ec.get(), 2},
      {"EC, version 1 (no explicit version)", keys().ec.get(), 0},
      {"RSA 2048, version 3 (long lengths)", keys().rsa.get(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Issued cert = issue(c.key, c.version, "gate1.site.test");
    EXPECT_EQ(NopaySpki::sha256Base64(cert.der), cert.pin);
  }
  // Re-issued with the same key: the same pin.
  EXPECT_EQ(NopaySpki::sha256Base64(issue(keys().ec.get(), 2, "other.site.test").der),
            issue(keys().ec.get(), 2, "gate1.site.test").pin);
}

// Where the tbsCertificate element begins: after the outer tag and its length bytes.
std::size_t tbsAt(const Bytes& der) { return 2 + ((der[1] & 0x80) ? (der[1] & 0x7F) : 0); }

TEST(NopaySpkiTest, MalformedDerHasNoPin) {
  const Bytes good = issue(keys().ec.get(), 2, "gate1.site.test").der;
  ASSERT_TRUE(NopaySpki::sha256Base64(good));
  struct Case {
    const char* name;
    std::function<Bytes(Bytes)> mutate;
  };
  const std::vector<Case> cases = {
      {"empty", [](Bytes) { return Bytes{}; }},
      {"one byte", [](Bytes) { return Bytes{0x30}; }},
      {"cut in the middle", [](Bytes b) { b.resize(b.size() / 2); return b; }},
      {"last byte missing", [](Bytes b) { b.pop_back(); return b; }},
      {"outer tag not a sequence", [](Bytes b) { b[0] = 0x31; return b; }},
      {"outer high tag number", [](Bytes b) { b[0] = 0x3F; return b; }},
      {"indefinite outer length", [](Bytes b) { b[1] = 0x80; return b; }},
      {"outer length in five bytes", [](Bytes b) { b[1] = 0x85; return b; }},
      {"tbs not a sequence", [](Bytes b) { b[tbsAt(b)] = 0x04; return b; }},
      {"tbs longer than the certificate",
       [](Bytes b) {
         // A length far beyond the bytes there are (its first length byte raised).
         const std::size_t at = tbsAt(b);
         b[(b[at + 1] & 0x80) ? at + 2 : at + 1] = 0x7F;
         return b;
       }},
      {"key element not a sequence",
       [](Bytes b) {
         // The SubjectPublicKeyInfo begins "30 59 30 13 06 07 2A 86 48 CE 3D 02 01" for P-256.
         const Bytes marker = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01};
         auto at = std::search(b.begin(), b.end(), marker.begin(), marker.end());
         if (at != b.end()) *at = 0x04;
         return b;
       }},
      {"not DER at all", [](Bytes) { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'd', 'e', 'r'}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes bad = c.mutate(good);
    EXPECT_FALSE(NopaySpki::sha256Base64(bad));
  }
}

TEST(NopayDoorPinsTest, AcceptsOnlyThePinnedKeyOfAPinnedHost) {
  const Issued cert = issue(keys().ec.get(), 2, "gate1.site.test");
  const Issued otherKey = issue(keys().other.get(), 2, "gate1.site.test");
  Door pinned = Door::fromHost("Gate1.Site.Test");
  // Stored pins may lose their padding.
  std::string unpadded = cert.pin;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  pinned.spkiSha256 = unpadded;
  NopayDoorPins pins;
  pins.replaceFrom({pinned, Door::fromHost("gate2.site.test")});
  EXPECT_EQ(pins.length(), 1u);
  EXPECT_TRUE(pins.hasPin("GATE1.site.test"));
  EXPECT_FALSE(pins.hasPin("gate2.site.test"));

  struct Case {
    const char* name;
    std::string host;
    const Bytes* der;
    bool accepted;
  };
  const Bytes garbage = {0x30, 0x03, 0x02, 0x01, 0x01};
  const std::vector<Case> cases = {
      {"the pinned key", "gate1.site.test", &cert.der, true},
      {"the pinned key, host in upper case", "GATE1.SITE.TEST", &cert.der, true},
      {"another key on the pinned host", "gate1.site.test", &otherKey.der, false},
      {"an unreadable certificate", "gate1.site.test", &garbage, false},
      {"a host without a pin", "gate2.site.test", &cert.der, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pins.accepts(c.host, *c.der), c.accepted);
  }

  // A new list replaces the old pins entirely.
  pins.replaceFrom({});
  EXPECT_EQ(pins.length(), 0u);
  EXPECT_FALSE(pins.accepts("gate1.site.test", cert.der));
}

}  // namespace
}  // namespace korvel::app
