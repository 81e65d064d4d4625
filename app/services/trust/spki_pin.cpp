#include "app/services/trust/spki_pin.h"

#include "app/services/trust/der_tlv.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/sha256.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

constexpr std::uint8_t kSequence = 0x30;
constexpr std::uint8_t kExplicitVersion = 0xA0;
// serial number, signature algorithm, issuer, validity, subject
constexpr int kElementsBeforeKey = 5;

std::string_view normalised(std::string_view pin) {
  pin = text::trim(pin);
  while (!pin.empty() && pin.back() == '=') pin.remove_suffix(1);
  return pin;
}

}  // namespace

std::optional<crypto::ByteView> SpkiPin::extract(crypto::ByteView der) {
  const auto certificate = DerTlv::read(der, 0);
  if (!certificate || certificate->tag != kSequence) return std::nullopt;
  const auto tbs = DerTlv::read(der, static_cast<std::ptrdiff_t>(certificate->contentStart));
  if (!tbs || tbs->tag != kSequence || tbs->end > certificate->end) return std::nullopt;
  const auto first = DerTlv::read(der, static_cast<std::ptrdiff_t>(tbs->contentStart));
  if (!first) return std::nullopt;
  std::size_t at = first->tag == kExplicitVersion ? first->end : tbs->contentStart;
  for (int i = 0; i < kElementsBeforeKey; ++i) {
    const auto element = DerTlv::read(der, static_cast<std::ptrdiff_t>(at));
    if (!element || element->end > tbs->end) return std::nullopt;
    at = element->end;
  }
  const auto key = DerTlv::read(der, static_cast<std::ptrdiff_t>(at));
  if (!key || key->tag != kSequence || key->end > tbs->end) return std::nullopt;
  return der.subspan(at, key->end - at);
}

std::optional<std::string> SpkiPin::sha256Base64(crypto::ByteView der) {
  const auto key = extract(der);
  if (!key) return std::nullopt;
  const crypto::Sha256Digest digest = crypto::sha256(*key);
  return crypto::base64Encode(digest);
}

bool SpkiPin::samePin(std::string_view a, std::string_view b) {
  a = normalised(a);
  b = normalised(b);
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace korvel::app
