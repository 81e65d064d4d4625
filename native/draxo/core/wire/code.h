#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/runtime/error.h"

namespace korvel::core::draxo {

// The reason codes of the Draxo protocols. They travel in GoAway, SessionError, OpenErr and
// Reset payloads and are the errors that sessions and flows report. A peer may send any
// 16-bit value, so a code is a number with names for the ones this system knows.
class Code {
 public:
  constexpr Code() = default;
  constexpr explicit Code(std::uint16_t value) : _value(value) {}

  constexpr std::uint16_t value() const { return _value; }
  // "draxo error 12": the code's number in decimal.
  std::string Error() const;
  // The code as an error value: its text is Error(), and codeOf() finds the code again
  // through any wrappers.
  runtime::Error err() const;

  friend constexpr auto operator<=>(Code, Code) = default;

 private:
  std::uint16_t _value = 0;
};

inline constexpr Code Normal{0};
inline constexpr Code ProtocolError{1};
inline constexpr Code VersionUnsupported{2};
inline constexpr Code FeatureUnsupported{3};
inline constexpr Code PolicyDenied{4};
inline constexpr Code AuthorizationExpired{5};
inline constexpr Code AccessRevoked{6};
inline constexpr Code LimitExceeded{7};
inline constexpr Code ConnectTimeout{8};
inline constexpr Code ConnectionRefused{9};
inline constexpr Code Unreachable{10};
inline constexpr Code DNSFailure{11};
inline constexpr Code IdleTimeout{12};
inline constexpr Code Cancelled{13};
inline constexpr Code Draining{14};
inline constexpr Code SessionUnavailable = Draining;
inline constexpr Code InternalError{15};

// The name of a known code for diagnostics ("ProtocolError"); empty for other values.
std::string_view codeName(Code code);

// The first code carried by an error (outermost first), or nothing.
std::optional<Code> codeOf(const runtime::Error& err);

// An error that carries `code` but reads `message`, for checks whose plain code text
// would not say what was wrong.
runtime::Error codeErrorWithText(Code code, std::string message);

// The code's text with its name when it has one: "draxo error 7 (LimitExceeded)",
// "draxo error 999". Readers of failure texts find "draxo error " and the number first.
std::string namedCodeText(Code code);

// An error that carries `code` and says which step or member it is about:
// codeErrorAbout(ProtocolError, "limit max_flows 0 outside 1 to 4096") reads
// "draxo error 1 (ProtocolError): limit max_flows 0 outside 1 to 4096".
runtime::Error codeErrorAbout(Code code, std::string_view what);

}  // namespace korvel::core::draxo
