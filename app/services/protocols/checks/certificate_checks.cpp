// PEM certificates (the CA certificate of a Lightway configuration): one or more
// "CERTIFICATE" blocks with nothing but white space around and between them, each body
// 64 to 1048576 bytes of base64 that the TLS layer loads as an X.509 certificate.

#include <exception>

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/crypto/base64.h"
#include "lib/text/trim.h"
#include "platform/toolkit/http/security_context.h"

namespace korvel::app {
namespace {

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";
constexpr std::size_t kMinCertificateBytes = 64;
constexpr std::size_t kMaxCertificateBytes = 1048576;

bool isBodyCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=' || c == '\r' || c == '\n';
}

// The length of the block that starts at `text` with its begin line, or 0 when no end line
// closes it after a body of base64 characters and white space.
std::size_t blockLength(std::string_view text, std::string& body) {
  std::string_view rest = text::trimUnicodeSpaceStart(text.substr(kBegin.size()));
  std::size_t bodyLength = 0;
  while (bodyLength < rest.size() && isBodyCharacter(rest[bodyLength])) ++bodyLength;
  body.clear();
  for (char c : rest.substr(0, bodyLength)) {
    if (c != '\r' && c != '\n') body.push_back(c);
  }
  rest = text::trimUnicodeSpaceStart(rest.substr(bodyLength));
  if (!rest.starts_with(kEnd)) return 0;
  return text.size() - rest.size() + kEnd.size();
}

bool loadsAsCertificate(std::string_view block) {
  try {
    toolkit::http::SecurityContext fresh(false);
    return fresh.addTrustedCertificatesPem(std::string(block) + "\n") > 0;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool VPNProtocolFactory::_isValidPemCertificate(MaybeText text) {
  if (_isBlank(text)) return false;
  std::string_view rest = *text;
  std::string body;
  bool any = false;
  while (true) {
    const std::size_t begin = rest.find(kBegin);
    if (begin == std::string_view::npos) return any && text::trimUnicodeSpace(rest).empty();
    if (!text::trimUnicodeSpace(rest.substr(0, begin)).empty()) return false;
    rest.remove_prefix(begin);
    const std::size_t length = blockLength(rest, body);
    if (length == 0) return false;
    const std::optional<crypto::Bytes> der = crypto::base64Decode(body);
    if (!der || der->size() < kMinCertificateBytes || der->size() > kMaxCertificateBytes) return false;
    if (!loadsAsCertificate(rest.substr(0, length))) return false;
    any = true;
    rest.remove_prefix(length);
  }
}

}  // namespace korvel::app
