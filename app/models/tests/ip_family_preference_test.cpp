/*
 * Checks the address family settings as they are read from JSON, written back, copied and
 * compared. Most tests go through the helper that parses a text and reads the preference, then
 * look at the fields or at the dumped text. The activity of IPv6 runs through them as a value with
 * three states, where unknown must stay distinct from off.
 */
#include "app/models/ip_family_preference.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

IpFamilyPreference read(const char* text) { return IpFamilyPreference::fromJson(json::parse(text).value()); }

TEST(IpFamilyPreference, AbsentAndNullKeysKeepTheDefaults) {
  for (const char* text : {"{}", R"({"ipv4_enabled":null,"ipv6_enabled":null,"ipv6_active":null})"}) {
    const IpFamilyPreference p = read(text);
    EXPECT_TRUE(p.ipv4Enabled) << text << ": IPv4 counts as on";
    EXPECT_FALSE(p.ipv6Enabled) << text << ": IPv6 counts as off";
    EXPECT_FALSE(p.ipv6Available) << text;
    EXPECT_FALSE(p.ipv4DisableAvailable) << text;
    EXPECT_EQ(p.ipv6Active, std::nullopt) << text;
    EXPECT_FALSE(p.ipFamilyApplying) << text;
  }
  // Each key has the opposite of its default, so a key that was ignored would show. Comparing the
  // dumped text also pins the order of the keys.
  const IpFamilyPreference all = read(
      R"({"ipv4_enabled":false,"ipv6_enabled":true,"ipv6_available":true,"ipv4_disable_available":true,)"
      R"("ipv6_active":true,"ip_family_applying":true})");
  EXPECT_EQ(all.toJson().dump(),
            R"({"ipv4_enabled":false,"ipv6_enabled":true,"ipv6_available":true,"ipv4_disable_available":true,)"
            R"("ipv6_active":true,"ip_family_applying":true})");
}

TEST(IpFamilyPreference, AValueThatIsNotATruthValueIsAFormatError) {
  // Reading is lenient towards null and absence only: the text "true", the number 1, a list and a
  // root that is no object are all refused.
  for (const char* text : {R"({"ipv4_enabled":"true"})", R"({"ipv6_active":1})", R"({"ip_family_applying":[]})", "[]"}) {
    EXPECT_THROW(read(text), IpFamilyFormatException) << text;
  }
}

TEST(IpFamilyPreference, WritesOptionalKeysOnlyWhenTheyCarrySomething) {
  EXPECT_EQ(read("{}").toJson().dump(),
            R"({"ipv4_enabled":true,"ipv6_enabled":false,"ipv6_available":false,"ipv4_disable_available":false})");
  // Of two false values one is written and one is not: a known "not active" carries something,
  // while "not applying" is the same as leaving the key out.
  EXPECT_EQ(read(R"({"ipv6_active":false,"ip_family_applying":false})").toJson().dump(),
            R"({"ipv4_enabled":true,"ipv6_enabled":false,"ipv6_available":false,"ipv4_disable_available":false,)"
            R"("ipv6_active":false})");
  const IpFamilyPreference p = read(R"({"ipv6_available":true,"ipv6_active":true,"ip_family_applying":true})");
  EXPECT_EQ(IpFamilyPreference::fromJson(p.toJson()), p) << "what it writes reads back as the same preference";
}

TEST(IpFamilyPreference, UnknownActivityIsNeitherOnNorOff) {
  const IpFamilyPreference unknown = read("{}");
  const IpFamilyPreference off = read(R"({"ipv6_active":false})");
  const IpFamilyPreference on = read(R"({"ipv6_active":true})");
  EXPECT_NE(unknown, off);
  EXPECT_NE(off, on);
  EXPECT_EQ(unknown, read(R"({"ipv6_active":null})"));
  // Four go in and three remain, because null reads as unknown and must be equal to it and hash
  // alike.
  const std::unordered_set<IpFamilyPreference> distinct = {unknown, off, on, read(R"({"ipv6_active":null})")};
  EXPECT_EQ(distinct.size(), 3u);
}

TEST(IpFamilyPreference, CopyWithReplacesOnlyTheGivenFamilies) {
  const IpFamilyPreference p = read(R"({"ipv6_available":true,"ipv6_active":false,"ip_family_applying":true})");
  // The families not named in the braces stay unset and are taken from the original, as are the
  // fields that copyWith is not asked about.
  const IpFamilyPreference both = p.copyWith({.ipv6Enabled = true});
  EXPECT_TRUE(both.ipv4Enabled);
  EXPECT_TRUE(both.ipv6Enabled);
  EXPECT_TRUE(both.ipv6Available);
  EXPECT_EQ(both.ipv6Active, std::optional<bool>(false));
  EXPECT_TRUE(both.ipFamilyApplying);
  EXPECT_EQ(p.copyWith({}), p);
  // A given false is a replacement; it must not be confused with a family that was not given.
  EXPECT_FALSE(p.copyWith({.ipv4Enabled = false}).ipv4Enabled);
}

}  // namespace
}  // namespace korvel::app
