#include "app/pages/settings/korvel_awg_params/korvel_awg_form.h"

#include <limits>

#include "lib/text/number_text.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

KorvelAWGParams presetParams(std::int64_t jc, std::int64_t jmin, std::int64_t jmax, std::int64_t h1, std::int64_t h2,
                             std::int64_t h3, std::int64_t h4) {
  return KorvelAWGParams{}.copyWith(
      {.jc = jc, .jmin = jmin, .jmax = jmax, .s1 = 12, .s2 = 12, .s3 = 12, .s4 = 12, .h1 = h1, .h2 = h2, .h3 = h3, .h4 = h4});
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
  text = text::trim(text);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  const std::optional<std::uint64_t> magnitude = text::wholeNumber(text);
  if (!magnitude) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  // wholeNumber gives its maximum for a value past the range: such a value is refused too.
  if (*magnitude > kMax + (negative ? 1 : 0)) return std::nullopt;
  if (!negative) return static_cast<std::int64_t>(*magnitude);
  return *magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(*magnitude);
}

}  // namespace

KorvelAWGParams AWGFieldSpec::write(const KorvelAWGParams& params, std::int64_t value) const {
  KorvelAWGParams changed = params;
  changed.*member = value;
  return changed;
}

const std::vector<AWGFieldSpec>& awgFieldSpecs() {
  static const std::vector<AWGFieldSpec> specs = {
      {"jc", "Jc", &KorvelAWGParams::jc},       {"jmin", "Jmin", &KorvelAWGParams::jmin},
      {"jmax", "Jmax", &KorvelAWGParams::jmax}, {"s1", "S1", &KorvelAWGParams::s1},
      {"s2", "S2", &KorvelAWGParams::s2},       {"s3", "S3", &KorvelAWGParams::s3},
      {"s4", "S4", &KorvelAWGParams::s4},       {"h1", "H1", &KorvelAWGParams::h1},
      {"h2", "H2", &KorvelAWGParams::h2},       {"h3", "H3", &KorvelAWGParams::h3},
      {"h4", "H4", &KorvelAWGParams::h4},
  };
  return specs;
}

const std::vector<AWGPreset>& awgPresets() {
  static const std::vector<AWGPreset> presets = {
      {"default", "korvel_awg_preset_default", presetParams(5, 10, 50, 1, 2, 3, 4)},
      {"medium", "korvel_awg_preset_medium", presetParams(8, 20, 100, 10, 20, 30, 40)},
      {"hard", "korvel_awg_preset_hard", presetParams(12, 50, 250, 1000, 2000, 3000, 4000)},
  };
  return presets;
}

bool sameAWGNumbers(const KorvelAWGParams& a, const KorvelAWGParams& b) {
  for (const AWGFieldSpec& spec : awgFieldSpecs()) {
    if (spec.read(a) != spec.read(b)) return false;
  }
  return true;
}

std::optional<KorvelAWGParams> readAWGForm(const KorvelAWGParams& loaded, const std::vector<std::string>& texts) {
  const std::vector<AWGFieldSpec>& specs = awgFieldSpecs();
  if (texts.size() != specs.size()) return std::nullopt;
  KorvelAWGParams form = loaded;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    const std::optional<std::int64_t> value = decimalInteger(texts[i]);
    if (!value) return std::nullopt;
    form = specs[i].write(form, *value);
  }
  return form;
}

std::optional<std::string> matchingAWGPresetKey(const std::optional<KorvelAWGParams>& form) {
  if (!form) return std::nullopt;
  for (const AWGPreset& preset : awgPresets()) {
    if (sameAWGNumbers(preset.params, *form)) return preset.key;
  }
  return std::nullopt;
}

}  // namespace korvel::app
