#pragma once

// The form of the obfuscation parameters section: its eleven fields in their fixed order,
// the three presets, reading the typed texts back into a parameter set and finding the preset
// the form shows.
//
//   for (const AWGFieldSpec& spec : awgFieldSpecs()) field(spec.key).setText(std::to_string(spec.read(loaded)));
//   std::optional<KorvelAWGParams> typed = readAWGForm(loaded, texts);   // none: a field is not a number
//   std::optional<std::string> preset = matchingAWGPresetKey(typed);     // "default", "medium", "hard"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/korvel_awg_params.h"

namespace korvel::app {

// One editable number of the parameter set.
struct AWGFieldSpec {
  // "jc", "jmin", ... as the backend names it; the field's key ends with it.
  std::string key;
  // "Jc", "Jmin", ... as the form labels it (the same in every language).
  std::string label;
  std::int64_t KorvelAWGParams::*member;

  std::int64_t read(const KorvelAWGParams& params) const { return params.*member; }
  // A copy of `params` with this one value replaced; the flags are kept.
  KorvelAWGParams write(const KorvelAWGParams& params, std::int64_t value) const;
};

// jc, jmin, jmax, s1, s2, s3, s4, h1, h2, h3, h4: every loop of the form runs in this order.
const std::vector<AWGFieldSpec>& awgFieldSpecs();

struct AWGPreset {
  std::string key;
  // The translation key of the chip's label.
  std::string labelKey;
  KorvelAWGParams params;
};

// "default" (the values a reply without numbers gives), "medium", "hard".
const std::vector<AWGPreset>& awgPresets();

// Whether the eleven numbers of both sets are the same (the flags are not compared).
bool sameAWGNumbers(const KorvelAWGParams& a, const KorvelAWGParams& b);

// The loaded set with the typed numbers, one text per field in awgFieldSpecs() order, each
// trimmed and read as a decimal integer (a leading "-" allowed); none when a text is empty,
// is not such a number, lies outside the 64-bit range, or when a text is missing.
std::optional<KorvelAWGParams> readAWGForm(const KorvelAWGParams& loaded, const std::vector<std::string>& texts);

// The key of the first preset whose eleven numbers the form holds; none for no form.
std::optional<std::string> matchingAWGPresetKey(const std::optional<KorvelAWGParams>& form);

}  // namespace korvel::app
