#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/trust/der_tlv.h"
#include "app/services/trust/mirror_pin_policy.h"
#include "app/services/trust/spki_pin.h"
#include "app/services/trust/tls_trust_anchors.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

Bytes element(std::uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const std::size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n < 0x100) {
    out.insert(out.end(), {0x81, static_cast<std::uint8_t>(n)});
  } else {
    out.insert(out.end(), {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes spkiOf(std::uint8_t keyByte) {
  return element(0x30, join({element(0x30, element(0x06, {0x2B, 0x65, 0x70})), element(0x03, Bytes(33, keyByte))}));
}

// A certificate of the X.509 shape: to-be-signed part (optional explicit version, serial,
// algorithm, issuer, validity, subject, key), algorithm, signature.
Bytes certificate(const Bytes& spki, bool withVersion = true) {
  Bytes tbs = join({withVersion ? element(0xA0, element(0x02, {0x02})) : Bytes{}, element(0x02, {0x01}),
                    element(0x30, element(0x06, {0x2B, 0x65, 0x70})), element(0x30, element(0x31, Bytes(20, 'i'))),
                    element(0x30, Bytes(30, 't')), element(0x30, element(0x31, Bytes(20, 's'))), spki});
  return element(0x30, join({element(0x30, tbs), element(0x30, element(0x06, {0x2B, 0x65, 0x70})),
                             element(0x03, Bytes(65, 0x01))}));
}

std::string pinOf(const Bytes& spki) { return crypto::base64Encode(crypto::sha256(spki)); }

const time::WallTime kNow = time::fromUnixMillis(1'800'000'000'000);

toolkit::http::PeerCertificate peer(const Bytes& der) {
  toolkit::http::PeerCertificate c;
  c.der = der;
  c.validFrom = kNow - 24h;
  c.validUntil = kNow + 24h;
  return c;
}

TEST(DerTlvTest, ReadsShortAndLongLengthsAndRefusesMalformedHeaders) {
  const Bytes shortForm = element(0x30, Bytes(5, 0));
  auto t = DerTlv::read(shortForm, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->tag, 0x30);
  EXPECT_EQ(t->contentStart, 2u);
  EXPECT_EQ(t->end, 7u);
  const Bytes longForm = element(0x30, Bytes(300, 0));
  t = DerTlv::read(longForm, 0);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->contentStart, 4u);
  EXPECT_EQ(t->end, 304u);

  struct Case {
    const char* name;
    Bytes bytes;
    std::ptrdiff_t offset;
  };
  const std::vector<Case> refused = {
      {"negative offset", shortForm, -1},
      {"one byte left", {0x30}, 0},
      {"high tag number", {0x1F, 0x01, 0x00}, 0},
      {"indefinite length", {0x30, 0x80, 0x00, 0x00}, 0},
      {"length in five bytes", {0x30, 0x85, 0, 0, 0, 0, 1, 0}, 0},
      {"length bytes missing", {0x30, 0x82, 0x01}, 0},
      {"content past the end", {0x30, 0x05, 0x00}, 0},
  };
  for (const Case& c : refused) EXPECT_FALSE(DerTlv::read(c.bytes, c.offset)) << c.name;
}

TEST(SpkiPinTest, FindsTheKeyWithAndWithoutTheExplicitVersion) {
  const Bytes spki = spkiOf(0x42);
  for (bool withVersion : {true, false}) {
    const Bytes der = certificate(spki, withVersion);
    auto key = SpkiPin::extract(der);
    ASSERT_TRUE(key) << withVersion;
    EXPECT_EQ(Bytes(key->begin(), key->end()), spki);
    EXPECT_EQ(SpkiPin::sha256Base64(der), pinOf(spki));
  }
}

TEST(SpkiPinTest, MalformedCertificatesHaveNoPin) {
  const Bytes good = certificate(spkiOf(1));
  Bytes truncated(good.begin(), good.end() - 10);
  Bytes indefinite = good;
  indefinite[1] = 0x80;
  const Bytes notSequence = element(0x31, Bytes(10, 0));
  // A key that is not a sequence.
  Bytes badKey = certificate(element(0x04, Bytes(10, 9)));
  for (const Bytes& der : {truncated, indefinite, notSequence, badKey, Bytes{}}) {
    EXPECT_FALSE(SpkiPin::sha256Base64(der));
  }
}

TEST(SpkiPinTest, ComparesPinsIgnoringPaddingAndSurroundingSpace) {
  const std::string pin = pinOf(spkiOf(7));
  EXPECT_TRUE(SpkiPin::samePin(pin, pin));
  EXPECT_TRUE(SpkiPin::samePin(" " + pin + "\n", pin.substr(0, pin.size() - 1)));
  EXPECT_FALSE(SpkiPin::samePin(pin, pinOf(spkiOf(8))));
  EXPECT_FALSE(SpkiPin::samePin(pin, pin.substr(0, 20)));
}

TEST(MirrorPinPolicyTest, AcceptsOnlyPinnedKeysOfOneLabelMirrorSubdomainsOn443) {
  const Bytes pinnedKey = spkiOf(0x11);
  const MirrorPinPolicy policy(
      {.parentDomains = {"korvel-mirror.test", "korvel-backup.test"}, .pins = {"unused", pinOf(pinnedKey)}});
  const auto pinned = peer(certificate(pinnedKey));
  const auto wrongKey = peer(certificate(spkiOf(0x22)));
  auto expired = pinned;
  expired.validUntil = kNow - 1s;
  auto notYet = pinned;
  notYet.validFrom = kNow + 1s;
  const auto unreadable = peer(Bytes{0x30, 0x00});

  struct Case {
    const char* name;
    toolkit::http::PeerCertificate cert;
    std::string host;
    int port;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"pinned mirror subdomain", pinned, "ru.korvel-mirror.test", 443, true},
      {"upper-case host", pinned, "RU1.Korvel-Mirror.TEST", 443, true},
      {"second parent domain", pinned, "ru2.korvel-backup.test", 443, true},
      {"other port", pinned, "ru.korvel-mirror.test", 8443, false},
      {"wrong key", wrongKey, "ru.korvel-mirror.test", 443, false},
      {"parent domain itself", pinned, "korvel-mirror.test", 443, false},
      {"two labels", pinned, "a.ru.korvel-mirror.test", 443, false},
      {"label starting with a dash", pinned, "-ru.korvel-mirror.test", 443, false},
      {"unpinned host", pinned, "api.korvelvpn.test", 443, false},
      {"look-alike domain", pinned, "ru.evilkorvel-mirror.test", 443, false},
      {"expired a second ago", expired, "ru.korvel-mirror.test", 443, false},
      {"not valid yet", notYet, "ru.korvel-mirror.test", 443, false},
      {"unreadable certificate", unreadable, "ru.korvel-mirror.test", 443, false},
  };
  for (const Case& c : cases) EXPECT_EQ(policy.accepts(c.cert, c.host, c.port, kNow), c.accepted) << c.name;
}

TEST(MirrorPinPolicyTest, WithoutPinsOfItsOwnUsesTheBuiltInOnes) {
  const MirrorPinPolicy policy({.parentDomains = {"korvel-mirror.test"}});
  EXPECT_EQ(policy.settings().pins.size(), 3u);
  EXPECT_FALSE(policy.accepts(peer(certificate(spkiOf(1))), "ru.korvel-mirror.test", 443, kNow));
}

TEST(TlsTrustAnchorsTest, AddsTheFourRootsOnceToAContext) {
  ASSERT_EQ(TlsTrustAnchors::anchors().size(), 4u);
  toolkit::http::SecurityContext context(false);
  EXPECT_EQ(TlsTrustAnchors::addTo(context), 4);
  EXPECT_EQ(TlsTrustAnchors::addTo(context), 0);
  EXPECT_EQ(context.extraRootsDer().size(), 4u);
}

TEST(TlsTrustAnchorsTest, InstallingTwiceAddsThemOnce) {
  const std::size_t before = toolkit::http::SecurityContext::defaultContext()->extraRootsDer().size();
  TlsTrustAnchors::installIntoDefaultContext();
  TlsTrustAnchors::installIntoDefaultContext();
  EXPECT_TRUE(TlsTrustAnchors::installed());
  EXPECT_EQ(toolkit::http::SecurityContext::defaultContext()->extraRootsDer().size(), before + 4);
}

}  // namespace
}  // namespace korvel::app
