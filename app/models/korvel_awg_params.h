#pragma once

// KorvelAWGParams: the obfuscation parameters of a service's obfuscated WireGuard tunnel, as
// the backend reports and accepts them: junk packet count and sizes (jc, jmin, jmax), header
// prefix lengths of the four message kinds (s1 to s4), header magic values (h1 to h4), and
// three flags (custom values, the set being active on the server, a change being applied).
// Immutable; equal when all fourteen fields are.
//
//   KorvelAWGParams p = KorvelAWGParams::fromJson(reply);   // throws KorvelAWGParamsFormatException
//   KorvelAWGParams q = p.copyWith({.jc = 7, .h1 = 100});
//   if (std::optional<std::string> code = validateKorvelAWGParams(q)) show(korvelAWGParamsErrorLocalizationKey(*code));
//   api.send(q.toJson());                                   // the eleven numbers only

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// A parameter reply that cannot be read: not an object, or a flag that is neither a truth
// value nor null. The caller treats the reply as failed.
class KorvelAWGParamsFormatException : public toolkit::async::AppException {
 public:
  explicit KorvelAWGParamsFormatException(std::string message)
      : AppException("KorvelAWGParamsFormatException", std::move(message)) {}
};

class KorvelAWGParams final {
 public:
  std::int64_t jc = 5;
  std::int64_t jmin = 10;
  std::int64_t jmax = 50;
  std::int64_t s1 = 12;
  std::int64_t s2 = 12;
  std::int64_t s3 = 12;
  std::int64_t s4 = 12;
  std::int64_t h1 = 1;
  std::int64_t h2 = 2;
  std::int64_t h3 = 3;
  std::int64_t h4 = 4;
  bool isCustom = false;
  std::optional<bool> korvelAwgActive;
  bool korvelAwgApplying = false;

  // An integer number is taken as it is, a fraction truncated toward zero; any other value
  // or a missing key gives the default above. "is_custom" is true only for a JSON true.
  static KorvelAWGParams fromJson(const json::Json& object);
  // Exactly "jc", "jmin", "jmax", "s1" to "s4", "h1" to "h4", in this order.
  json::Json toJson() const;

  struct Changes {
    std::optional<std::int64_t> jc, jmin, jmax, s1, s2, s3, s4, h1, h2, h3, h4;
  };
  // The record with the given numbers replaced; the three flags are carried over.
  KorvelAWGParams copyWith(const Changes& changes) const;

  friend bool operator==(const KorvelAWGParams&, const KorvelAWGParams&) = default;
  std::size_t hash() const;
};

// The first rule the parameters break, as the backend's error code ("jc_out_of_range",
// "jmin_out_of_range", "junk_size_invalid", "header_prefix_too_small",
// "header_prefix_too_large", "header_prefix_ambiguous", "header_magic_out_of_range",
// "header_magic_collision"); none when they are valid.
std::optional<std::string> validateKorvelAWGParams(const KorvelAWGParams& params);

// The translation key of a parameter error code: "korvel_awg_error_" and the code for the
// eight codes above (compared exactly), "unexpected_error" for any other code or none.
std::string korvelAWGParamsErrorLocalizationKey(std::optional<std::string_view> code);

}  // namespace korvel::app

template <>
struct std::hash<korvel::app::KorvelAWGParams> {
  std::size_t operator()(const korvel::app::KorvelAWGParams& p) const noexcept { return p.hash(); }
};
