#include "native/draxo/appowner/versionless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::core::appowner {
namespace {

struct Case {
  std::string name;
  std::string path;
  std::string want;
};

class VersionlessTest : public ::testing::TestWithParam<Case> {};

TEST_P(VersionlessTest, GeneralisesVersionFolders) { EXPECT_EQ(Versionless(GetParam().path), GetParam().want); }

INSTANTIATE_TEST_SUITE_P(
    Table, VersionlessTest,
    ::testing::ValuesIn(std::vector<Case>{
        {"no_version", "c:\\program files\\tool\\tool.exe", "c:\\program files\\tool\\tool.exe"},
        {"app_folder", "c:\\users\\a\\appdata\\local\\chatapp\\app-1.0.9030\\chatapp.exe",
         "c:\\users\\a\\appdata\\local\\chatapp\\app-*\\chatapp.exe"},
        {"plain_version", "c:\\program files\\tool\\2.4\\tool.exe", "c:\\program files\\tool\\*\\tool.exe"},
        {"two_numbers", "c:\\apps\\x\\app-2.1\\x.exe", "c:\\apps\\x\\app-*\\x.exe"},
        {"four_numbers", "c:\\x\\1.2.3.4\\x.exe", "c:\\x\\*\\x.exe"},
        {"five_numbers_stay", "c:\\apps\\x\\app-2.1.0.0.1\\x.exe", "c:\\apps\\x\\app-2.1.0.0.1\\x.exe"},
        {"one_number_stays", "c:\\apps\\x\\7\\x.exe", "c:\\apps\\x\\7\\x.exe"},
        {"file_name_never", "c:\\apps\\x\\1.2", "c:\\apps\\x\\1.2"},
        {"empty_number_stays", "c:\\apps\\1..2\\x.exe", "c:\\apps\\1..2\\x.exe"},
        {"letters_stay", "c:\\apps\\v1.2\\x.exe", "c:\\apps\\v1.2\\x.exe"},
        {"several_folders", "c:\\a\\1.0\\app-3.4\\x.exe", "c:\\a\\*\\app-*\\x.exe"},
        {"empty", "", ""},
    }),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::core::appowner
