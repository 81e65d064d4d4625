#include "app/models/korvel_awg_params.h"

#include <array>
#include <cmath>
#include <limits>

namespace korvel::app {
namespace {

std::int64_t integerOr(const json::Json& object, const char* key, std::int64_t fallback) {
  const auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_integer() && !it->is_number_unsigned()) return it->get<std::int64_t>();
  if (it->is_number_unsigned()) {
    const std::uint64_t value = it->get<std::uint64_t>();
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value > max ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
  }
  if (it->is_number_float()) {
    const double truncated = std::trunc(it->get<double>());
    if (truncated >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (truncated <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(truncated);
  }
  return fallback;
}

std::optional<bool> flag(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean()) throw KorvelAWGParamsFormatException(std::string("\"") + key + "\" is not a truth value");
  return it->get<bool>();
}

constexpr std::array<std::string_view, 8> kErrorCodes{
    "jc_out_of_range",         "jmin_out_of_range",       "junk_size_invalid",         "header_prefix_too_small",
    "header_prefix_too_large", "header_prefix_ambiguous", "header_magic_out_of_range", "header_magic_collision",
};

}  // namespace

KorvelAWGParams KorvelAWGParams::fromJson(const json::Json& object) {
  if (!object.is_object()) throw KorvelAWGParamsFormatException("the parameters are not a JSON object");
  KorvelAWGParams p;
  p.jc = integerOr(object, "jc", p.jc);
  p.jmin = integerOr(object, "jmin", p.jmin);
  p.jmax = integerOr(object, "jmax", p.jmax);
  p.s1 = integerOr(object, "s1", p.s1);
  p.s2 = integerOr(object, "s2", p.s2);
  p.s3 = integerOr(object, "s3", p.s3);
  p.s4 = integerOr(object, "s4", p.s4);
  p.h1 = integerOr(object, "h1", p.h1);
  p.h2 = integerOr(object, "h2", p.h2);
  p.h3 = integerOr(object, "h3", p.h3);
  p.h4 = integerOr(object, "h4", p.h4);
  const auto custom = object.find("is_custom");
  p.isCustom = custom != object.end() && custom->is_boolean() && custom->get<bool>();
  p.korvelAwgActive = flag(object, "korvel_awg_active");
  p.korvelAwgApplying = flag(object, "korvel_awg_applying").value_or(false);
  return p;
}

json::Json KorvelAWGParams::toJson() const {
  return json::Json{{"jc", jc}, {"jmin", jmin}, {"jmax", jmax}, {"s1", s1}, {"s2", s2}, {"s3", s3},
                    {"s4", s4}, {"h1", h1},     {"h2", h2},     {"h3", h3}, {"h4", h4}};
}

KorvelAWGParams KorvelAWGParams::copyWith(const Changes& c) const {
  KorvelAWGParams p = *this;
  p.jc = c.jc.value_or(jc);
  p.jmin = c.jmin.value_or(jmin);
  p.jmax = c.jmax.value_or(jmax);
  p.s1 = c.s1.value_or(s1);
  p.s2 = c.s2.value_or(s2);
  p.s3 = c.s3.value_or(s3);
  p.s4 = c.s4.value_or(s4);
  p.h1 = c.h1.value_or(h1);
  p.h2 = c.h2.value_or(h2);
  p.h3 = c.h3.value_or(h3);
  p.h4 = c.h4.value_or(h4);
  return p;
}

std::size_t KorvelAWGParams::hash() const {
  std::size_t seed = 0;
  const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  for (std::int64_t v : {jc, jmin, jmax, s1, s2, s3, s4, h1, h2, h3, h4}) mix(std::hash<std::int64_t>{}(v));
  mix(std::hash<bool>{}(isCustom));
  mix(korvelAwgActive ? std::hash<bool>{}(*korvelAwgActive) + 1 : 0);
  mix(std::hash<bool>{}(korvelAwgApplying));
  return seed;
}

std::optional<std::string> validateKorvelAWGParams(const KorvelAWGParams& p) {
  if (p.jc < 1 || p.jc > 12) return "jc_out_of_range";
  if (p.jmin < 1) return "jmin_out_of_range";
  if (p.jmax < p.jmin || p.jmax > 1199) return "junk_size_invalid";
  const std::array<std::int64_t, 4> prefixes{p.s1, p.s2, p.s3, p.s4};
  for (std::int64_t s : prefixes) {
    if (s < 12) return "header_prefix_too_small";
  }
  // The message sizes the prefixes give: 148, 92, 64 and 32 bytes plus the prefix.
  constexpr std::array<std::int64_t, 4> kBaseSizes{148, 92, 64, 32};
  std::array<std::int64_t, 4> sizes{};
  for (std::size_t i = 0; i < 4; ++i) {
    if (prefixes[i] > 1199 - kBaseSizes[i]) return "header_prefix_too_large";
    sizes[i] = prefixes[i] + kBaseSizes[i];
  }
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = i + 1; j < 4; ++j) {
      if (sizes[i] == sizes[j]) return "header_prefix_ambiguous";
    }
  }
  const std::array<std::int64_t, 4> magics{p.h1, p.h2, p.h3, p.h4};
  // Every value is checked for its range before any two are compared: a value out of range
  // is reported as such even when an earlier pair also collides.
  for (std::int64_t h : magics) {
    if (h < 0 || h > 4294967295LL) return "header_magic_out_of_range";
  }
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (magics[j] == magics[i]) return "header_magic_collision";
    }
  }
  return std::nullopt;
}

std::string korvelAWGParamsErrorLocalizationKey(std::optional<std::string_view> code) {
  if (code) {
    for (std::string_view known : kErrorCodes) {
      if (*code == known) return "korvel_awg_error_" + std::string(known);
    }
  }
  return "unexpected_error";
}

}  // namespace korvel::app
