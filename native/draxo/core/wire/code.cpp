/*
 * Turns 16-bit reason codes into texts and runtime errors and reads them back: err() attaches the
 * code itself as detail, the helpers that add text wrap that error, and codeOf() recovers the code
 * by type, so the wording never has to be parsed.
 */
#include "native/draxo/core/wire/code.h"

#include <array>

namespace korvel::core::draxo {
namespace {

// Indexed by the code's number, so the order must follow the constants in the header; a name
// inserted midway would shift every later one. Code 14 reads "Draining" even where it was written
// as SessionUnavailable.
constexpr std::array<std::string_view, 16> kCodeNames = {
    "Normal",
    "ProtocolError",
    "VersionUnsupported",
    "FeatureUnsupported",
    "PolicyDenied",
    "AuthorizationExpired",
    "AccessRevoked",
    "LimitExceeded",
    "ConnectTimeout",
    "ConnectionRefused",
    "Unreachable",
    "DNSFailure",
    "IdleTimeout",
    "Cancelled",
    "Draining",
    "InternalError",
};

}  // namespace

std::string Code::Error() const { return "draxo error " + std::to_string(_value); }

runtime::Error Code::err() const {
  return runtime::Error::withDetail(runtime::ErrorKind::other, Error(), *this);
}

std::string_view codeName(Code code) {
  return code.value() < kCodeNames.size() ? kCodeNames[code.value()] : std::string_view{};
}

std::optional<Code> codeOf(const runtime::Error& err) {
  if (const Code* code = runtime::as<Code>(err)) return *code;
  return std::nullopt;
}

runtime::Error codeErrorWithText(Code code, std::string message) {
  return runtime::Error::wrapping(code.err(), std::move(message));
}

std::string namedCodeText(Code code) {
  const std::string_view name = codeName(code);
  if (name.empty()) return code.Error();
  return code.Error() + " (" + std::string(name) + ")";
}

runtime::Error codeErrorAbout(Code code, std::string_view what) {
  return codeErrorWithText(code, namedCodeText(code) + ": " + std::string(what));
}

}  // namespace korvel::core::draxo
