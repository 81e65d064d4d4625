/*
 * Checks that parseSddl turns SDDL text into an owner, a group and a DACL or refuses the whole
 * text, and that the resulting entries can be judged for granting access to others. Path joining
 * and trimming are tested here too.
 */
#include "platform/win/files/security_descriptor.h"

#include <gtest/gtest.h>

#include "platform/win/files/path_text.h"

namespace korvel::platform::win {
namespace {

TEST(SecurityDescriptorTest, ReadsOwnerGroupAndAProtectedDaclWithInheritance) {
  auto sd = parseSddl("O:SYG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  ASSERT_TRUE(sd);
  EXPECT_EQ(sd->owner, kLocalSystemSid);
  EXPECT_EQ(sd->group, kLocalSystemSid);
  ASSERT_TRUE(sd->dacl);
  EXPECT_TRUE(sd->dacl->isProtected);
  ASSERT_EQ(sd->dacl->entries.size(), 2u);
  // The alias BA is stored as its full SID, so aliases and written-out SIDs compare equal.
  EXPECT_EQ(sd->dacl->entries[1], (AccessEntry{true, true, true, false, kFileAllAccess, "S-1-5-32-544"}));
  EXPECT_TRUE(grantsOnlySystemAndAdministrators(*sd->dacl));

  // Without an O: part the owner stays empty. One entry for a further SID makes the check fail,
  // whatever rights it carries.
  auto file = parseSddl("D:P(A;;FA;;;SY)(A;;0x1200a9;;;S-1-5-32-545)");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->owner.empty());
  EXPECT_EQ(file->dacl->entries[1].rights, 0x1200a9u);
  EXPECT_FALSE(grantsOnlySystemAndAdministrators(*file->dacl));
}

// Each text has one defect: unknown owner, missing parenthesis, unknown type, flag or rights, a
// seventh field, unknown part, repeated owner.
TEST(SecurityDescriptorTest, RefusesWhatItCannotRead) {
  for (const char* text : {"O:XX", "D:P(A;OICI;FA;;;SY", "D:P(X;;FA;;;SY)", "D:P(A;ZZ;FA;;;SY)", "D:P(A;;QQ;;;SY)",
                           "D:P(A;;FA;;;SY;extra)", "Q:SY", "O:SYO:SY"}) {
    EXPECT_FALSE(parseSddl(text)) << text;
  }
}

TEST(PathTextTest, JoinsWithTheFoldersOwnSeparatorAndDropsTrailingOnes) {
  EXPECT_EQ(joinPath("C:\\ProgramData", "KorvelVPN"), "C:\\ProgramData\\KorvelVPN");
  EXPECT_EQ(joinPath("C:\\", "Temp"), "C:\\Temp");
  EXPECT_EQ(joinPath("/var/lib", "korvel"), "/var/lib/korvel");
  EXPECT_EQ(withoutTrailingSeparators("C:\\a\\b\\\\"), "C:\\a\\b");
  EXPECT_EQ(withoutTrailingSeparators("C:\\"), "C:\\");
  EXPECT_EQ(withoutTrailingSeparators("/"), "/");
}

}  // namespace
}  // namespace korvel::platform::win
