/*
 * Pins how company and product names become folder names and how those are joined under a root.
 */
#include "app/services/startup/support_folder.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

TEST(SupportFolderTest, NamesAreMadeSafeForAFolder) {
  EXPECT_EQ(supportFolderName("Korvel <Labs>: a/b\\c|d?e*\"f\""), "Korvel _Labs__ a_b_c_d_e__f_");
  EXPECT_EQ(supportFolderName("Korvel Inc. . \t"), "Korvel Inc");
  // The limit counts characters, not bytes: 300 two-byte letters are cut to 255, giving 510 bytes.
  EXPECT_EQ(supportFolderName(std::string(300, 'x')).size(), 255u);
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "é";
  const std::string wide = supportFolderName(accented);
  EXPECT_EQ(wide.size(), 510u) << "255 characters of two bytes each";
}

TEST(SupportFolderTest, TheCompanyLevelIsLeftOutAndTheProgramNamesAMissingProduct) {
  EXPECT_EQ(applicationSupportPath("/r", "Korvel", "KorvelVPN", "korvel_vpn"), "/r/Korvel/KorvelVPN");
  EXPECT_EQ(applicationSupportPath("/r", "", "KorvelVPN", "korvel_vpn"), "/r/KorvelVPN");
  // A company of dots alone is cleaned to nothing, so its level disappears like an empty one.
  EXPECT_EQ(applicationSupportPath("/r", "...", "", "korvel_vpn"), "/r/korvel_vpn");
}

}  // namespace
}  // namespace korvel::app
