/*
 * Checks how an installed program is built from the loosely typed entry the platform side sends,
 * and how the result compares and prints. Reading does not fail on odd input: each case still
 * yields an object, with empty texts when there is nothing to use.
 */
#include "app/models/installed_app_info.h"

#include <gtest/gtest.h>

namespace korvel::app {
namespace {

using toolkit::channels::EncodableMap;
using toolkit::channels::EncodableValue;

TEST(InstalledAppInfo, FromTheRunnersEntries) {
  struct Case {
    const char* name;
    EncodableValue entry;
    InstalledAppInfo expected;
  };
  // A missing or empty label is replaced by the package name. Values that are not texts are
  // written as text, 42 as "42" and true as "true", but null gives an empty one. The system flag
  // is stricter: the text "true" leaves it false.
  const Case cases[] = {
      {"as the Windows runner sends it", EncodableMap{{"packageName", "C:/Apps/mail.exe"}, {"label", "Mail"}},
       InstalledAppInfo("C:/Apps/mail.exe", "Mail", false)},
      {"an empty label", EncodableMap{{"packageName", "org.example.chat"}, {"label", ""}},
       InstalledAppInfo("org.example.chat", "org.example.chat")},
      {"no label", EncodableMap{{"packageName", "org.example.chat"}}, InstalledAppInfo("org.example.chat", "org.example.chat")},
      {"no package name", EncodableMap{{"label", nullptr}}, InstalledAppInfo("", "")},
      {"values that are not texts", EncodableMap{{"packageName", 42}, {"label", true}}, InstalledAppInfo("42", "true")},
      {"a system program", EncodableMap{{"packageName", "svc"}, {"label", "Service"}, {"isSystemApp", true}},
       InstalledAppInfo("svc", "Service", true)},
      {"a system flag that is not true", EncodableMap{{"packageName", "svc"}, {"isSystemApp", "true"}},
       InstalledAppInfo("svc", "svc", false)},
      {"not a map", EncodableValue("mail"), InstalledAppInfo("", "")},
  };
  for (const Case& c : cases) EXPECT_EQ(InstalledAppInfo::fromMap(c.entry), c.expected) << c.name;
}

TEST(InstalledAppInfo, TextFormAndEquality) {
  const EncodableValue entry = EncodableMap{{"packageName", "C:/Apps/mail.exe"}, {"label", "Mail"}};
  EXPECT_EQ(InstalledAppInfo::fromMap(entry), InstalledAppInfo::fromMap(entry));
  // The flag is part of equality, so the same program with another flag is a different value.
  EXPECT_NE(InstalledAppInfo("a", "A", false), InstalledAppInfo("a", "A", true));
  EXPECT_EQ(InstalledAppInfo::fromMap(entry).toString(), "InstalledAppInfo(C:/Apps/mail.exe, Mail, isSystemApp: false)");
}

}  // namespace
}  // namespace korvel::app
