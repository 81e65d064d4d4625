/*
 * Checks the tunnel parameters from reading to validation: their defaults and flags, the written
 * form, copies with changes, the error codes and the message keys for those codes. Numbers are
 * read leniently and may be out of range, since limits are the business of the separate validation
 * step. Validation returns a single code, so the order of its checks is part of what is tested
 * here.
 */
#include "app/models/korvel_awg_params.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

using json::Json;

KorvelAWGParams read(const char* text) { return KorvelAWGParams::fromJson(json::parse(text).value()); }

TEST(KorvelAWGParams, Reading) {
  const KorvelAWGParams empty = read("{}");
  EXPECT_EQ(empty.toJson().dump(), R"({"jc":5,"jmin":10,"jmax":50,"s1":12,"s2":12,"s3":12,"s4":12,"h1":1,"h2":2,"h3":3,"h4":4})");
  EXPECT_FALSE(empty.isCustom);
  EXPECT_EQ(empty.korvelAwgActive, std::nullopt);
  EXPECT_FALSE(empty.korvelAwgApplying);

  // A number sent as text is ignored in favour of the default 5, and a fraction is cut towards
  // zero, so 7.9 gives 7 and -7.9 gives -7 rather than -8.
  EXPECT_EQ(read(R"({"jc":"7"})").jc, 5);
  EXPECT_EQ(read(R"({"jc":7.9})").jc, 7);
  EXPECT_EQ(read(R"({"jc":-7.9})").jc, -7);
  EXPECT_EQ(read(R"({"jc":null,"jmin":true})").jc, 5);
  EXPECT_EQ(read(R"({"h4":4294967295})").h4, 4294967295LL);
  // A value beyond int64 is held at the largest int64 instead of wrapping to a negative number.
  EXPECT_EQ(read(R"({"h4":18446744073709551615})").h4, INT64_MAX);
  EXPECT_FALSE(read(R"({"is_custom":"true"})").isCustom);
  EXPECT_TRUE(read(R"({"is_custom":true})").isCustom);
  EXPECT_EQ(read(R"({"korvel_awg_active":false})").korvelAwgActive, false);
  EXPECT_EQ(read(R"({"korvel_awg_active":null,"korvel_awg_applying":true})").korvelAwgActive, std::nullopt);
  EXPECT_TRUE(read(R"({"korvel_awg_applying":true})").korvelAwgApplying);
  // Writing never carries the flags.
  const Json written = read(R"({"is_custom":true,"korvel_awg_active":true,"korvel_awg_applying":true,"jc":9})").toJson();
  // The eleven are the numeric parameters; a flag that slipped into the written form would raise
  // the count.
  EXPECT_EQ(written.size(), 11u);
  EXPECT_EQ(written["jc"], 9);
}

TEST(KorvelAWGParams, AWronglyTypedFlagIsAFailedReplyNotACrash) {
  // The flags differ in strictness: a wrongly typed one here throws, while is_custom given as text
  // simply reads as false. The exception type matters, as it is what callers can catch for a bad
  // reply.
  for (const char* reply : {R"({"korvel_awg_active":"yes"})", R"({"korvel_awg_active":1})", R"({"korvel_awg_active":[]})",
                            R"({"korvel_awg_applying":"false"})", R"([])"}) {
    EXPECT_THROW(read(reply), KorvelAWGParamsFormatException) << reply;
  }
}

TEST(KorvelAWGParams, CopyWithCarriesTheFlags) {
  KorvelAWGParams p = read(R"({"is_custom":true,"korvel_awg_active":false,"korvel_awg_applying":true})");
  // Changes holds numbers only in this use; the three flags must come over from the original,
  // including an activity that is known to be false.
  const KorvelAWGParams q = p.copyWith({.jc = 7, .h4 = 40});
  EXPECT_EQ(q.jc, 7);
  EXPECT_EQ(q.h4, 40);
  EXPECT_EQ(q.jmin, p.jmin);
  EXPECT_TRUE(q.isCustom);
  EXPECT_EQ(q.korvelAwgActive, false);
  EXPECT_TRUE(q.korvelAwgApplying);
  EXPECT_EQ(p.copyWith({}), p);
}

TEST(KorvelAWGParams, Validation) {
  // A valid starting point with distinct sizes and header values, so that a case's code comes from
  // its own changes.
  const KorvelAWGParams base = read(R"({"s1":15,"s2":18,"s3":20,"s4":23,"h1":100,"h2":200,"h3":300,"h4":400})");
  struct Case {
    const char* name;
    KorvelAWGParams::Changes changes;
    std::optional<std::string> code;
  };
  // Limits are tested on both sides: jc passes at 12 and fails at 13, s1 passes at 1051 and fails
  // at 1052. Ambiguity is not plain equality, since 12 and 68 are refused though they differ. The
  // order shows where two rules break at once: s4 at 11 is reported before s1 at 1052, and with h2
  // equal to h1 at 100 and h3 at -1 the range error comes first.
  const Case cases[] = {
      {"valid", {}, std::nullopt},
      {"jc 0", {.jc = 0}, "jc_out_of_range"},
      {"jc 13", {.jc = 13}, "jc_out_of_range"},
      {"jc 12", {.jc = 12}, std::nullopt},
      {"jmin 0", {.jmin = 0}, "jmin_out_of_range"},
      {"jmin 5 with jmax 4", {.jmin = 5, .jmax = 4}, "junk_size_invalid"},
      {"jmax 1200", {.jmax = 1200}, "junk_size_invalid"},
      {"s1 1051", {.s1 = 1051}, std::nullopt},
      {"s1 1052", {.s1 = 1052}, "header_prefix_too_large"},
      {"s4 11", {.s4 = 11}, "header_prefix_too_small"},
      {"s4 11 goes before s1 1052", {.s1 = 1052, .s4 = 11}, "header_prefix_too_small"},
      {"s1 12 and s2 68 give one size", {.s1 = 12, .s2 = 68}, "header_prefix_ambiguous"},
      {"h1 equal to h3", {.h3 = 100}, "header_magic_collision"},
      {"every range is checked before any collision", {.h2 = 100, .h3 = -1}, "header_magic_out_of_range"},
      {"a negative h", {.h2 = -1}, "header_magic_out_of_range"},
      {"a negative h is out of range before it collides", {.h1 = -1, .h2 = -1}, "header_magic_out_of_range"},
      {"h past 32 bits", {.h4 = 4294967296LL}, "header_magic_out_of_range"},
      {"h of 0 and of 4294967295", {.h1 = 0, .h4 = 4294967295LL}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(validateKorvelAWGParams(base.copyWith(c.changes)), c.code) << c.name;
}

TEST(KorvelAWGParams, ErrorKeys) {
  for (const char* code : {"jc_out_of_range", "jmin_out_of_range", "junk_size_invalid", "header_prefix_too_small",
                           "header_prefix_too_large", "header_prefix_ambiguous", "header_magic_out_of_range",
                           "header_magic_collision"}) {
    // The key is the code behind a fixed prefix, but only for known codes. Others, including a
    // known one in capitals and no code at all, get the general message.
    EXPECT_EQ(korvelAWGParamsErrorLocalizationKey(code), std::string("korvel_awg_error_") + code);
  }
  EXPECT_EQ(korvelAWGParamsErrorLocalizationKey("JC_OUT_OF_RANGE"), "unexpected_error");
  EXPECT_EQ(korvelAWGParamsErrorLocalizationKey("port_conflict"), "unexpected_error");
  EXPECT_EQ(korvelAWGParamsErrorLocalizationKey(std::nullopt), "unexpected_error");
}

TEST(KorvelAWGParams, EqualityAndHashCoverEveryField) {
  const KorvelAWGParams a = read("{}");
  KorvelAWGParams applying = a;
  applying.korvelAwgApplying = true;
  KorvelAWGParams active = a;
  // Known to be inactive must differ from the unknown activity that an empty object gives.
  active.korvelAwgActive = false;
  KorvelAWGParams custom = a;
  custom.isCustom = true;
  EXPECT_EQ(a, read("{}"));
  EXPECT_EQ(std::hash<KorvelAWGParams>{}(a), std::hash<KorvelAWGParams>{}(read("{}")));
  // Each element differs from the first in one field, so six remain only if equality looks at
  // those fields.
  std::unordered_set<KorvelAWGParams> set{a, applying, active, custom, a.copyWith({.h4 = 5}), a.copyWith({.jc = 6})};
  EXPECT_EQ(set.size(), 6u);
  for (const KorvelAWGParams& other : {applying, active, custom}) {
    EXPECT_NE(a, other);
    // Unequal values may share a hash by the rules of the standard library, so this asks for more
    // than a set needs: it shows that the flags go into the hash.
    EXPECT_NE(std::hash<KorvelAWGParams>{}(a), std::hash<KorvelAWGParams>{}(other));
  }
}

}  // namespace
}  // namespace korvel::app
