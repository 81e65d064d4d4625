// The parameters form: the fields' order, reading typed texts back, and which preset the
// typed values are.

#include "app/pages/settings/korvel_awg_params/korvel_awg_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

std::vector<std::string> textsOf(const KorvelAWGParams& p) {
  std::vector<std::string> texts;
  for (const AWGFieldSpec& spec : awgFieldSpecs()) texts.push_back(std::to_string(spec.read(p)));
  return texts;
}

TEST(KorvelAWGForm, FieldsRunInTheBackendsOrderAndWriteOnlyTheirOwnValue) {
  std::vector<std::string> keys;
  KorvelAWGParams flagged;
  flagged.isCustom = true;
  flagged.korvelAwgActive = false;
  flagged.korvelAwgApplying = true;
  std::int64_t next = 100;
  for (const AWGFieldSpec& spec : awgFieldSpecs()) {
    keys.push_back(spec.key);
    const KorvelAWGParams changed = spec.write(flagged, next);
    EXPECT_EQ(spec.read(changed), next) << spec.key;
    EXPECT_EQ(changed.toJson()[spec.key], next) << spec.key << " is the backend's key of the field";
    EXPECT_EQ(changed.copyWith({}).toJson().size(), 11u);
    EXPECT_TRUE(changed.isCustom && changed.korvelAwgActive == false && changed.korvelAwgApplying) << spec.key;
    int differing = 0;
    for (const AWGFieldSpec& other : awgFieldSpecs()) differing += other.read(changed) != other.read(flagged);
    EXPECT_EQ(differing, 1) << spec.key;
    ++next;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"jc", "jmin", "jmax", "s1", "s2", "s3", "s4", "h1", "h2", "h3", "h4"}));
}

TEST(KorvelAWGForm, ReadingTheTypedTexts) {
  KorvelAWGParams loaded;
  loaded.korvelAwgActive = true;
  struct Case {
    const char* name;
    std::size_t field;
    std::string text;
    std::optional<std::int64_t> value;  // none: the form gives none
  };
  const Case cases[] = {
      {"a number", 0, "7", 7},
      {"blanks around it", 1, "  20 ", 20},
      {"a negative number", 7, "-1", -1},
      {"the largest 64-bit number", 8, "9223372036854775807", 9223372036854775807LL},
      {"past 64 bits", 8, "9223372036854775808", std::nullopt},
      {"empty", 2, "", std::nullopt},
      {"blank", 3, "   ", std::nullopt},
      {"a fraction", 4, "1.5", std::nullopt},
      {"letters", 5, "12a", std::nullopt},
      {"a plus sign", 6, "+3", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> texts = textsOf(loaded);
    texts[c.field] = c.text;
    const std::optional<KorvelAWGParams> form = readAWGForm(loaded, texts);
    ASSERT_EQ(form.has_value(), c.value.has_value());
    if (!form) continue;
    EXPECT_EQ(awgFieldSpecs()[c.field].read(*form), *c.value);
    EXPECT_EQ(form->korvelAwgActive, std::optional<bool>(true)) << "the loaded flags are kept";
  }
  EXPECT_EQ(readAWGForm(loaded, {"5"}), std::nullopt) << "a text for every field";
}

TEST(KorvelAWGForm, TheMatchingPresetFollowsTheValues) {
  ASSERT_EQ(awgPresets().size(), 3u);
  EXPECT_EQ(awgPresets()[0].key, "default");
  EXPECT_EQ(awgPresets()[1].key, "medium");
  EXPECT_EQ(awgPresets()[2].key, "hard");
  // The default preset is what a reply without numbers gives.
  EXPECT_TRUE(sameAWGNumbers(awgPresets()[0].params, KorvelAWGParams::fromJson(json::Json::object())));
  for (const AWGPreset& preset : awgPresets()) {
    EXPECT_EQ(validateKorvelAWGParams(preset.params), std::nullopt) << preset.key;
    KorvelAWGParams loaded;
    loaded.isCustom = true;
    EXPECT_EQ(matchingAWGPresetKey(readAWGForm(loaded, textsOf(preset.params))), preset.key);
    std::vector<std::string> changed = textsOf(preset.params);
    changed[10] = "4001";
    EXPECT_EQ(matchingAWGPresetKey(readAWGForm(loaded, changed)), std::nullopt) << preset.key;
  }
  EXPECT_EQ(awgPresets()[2].params.h4, 4000);
  EXPECT_EQ(awgPresets()[1].params.jmax, 100);
  EXPECT_EQ(matchingAWGPresetKey(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
