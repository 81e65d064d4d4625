// The unavailable split exits the Draxo replies name: the header and the list cleaned (ids
// only, each once, sorted as texts), and reports that notify only when a service's list
// changed, an empty list clearing the service.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/services/draxo/backend/split_exit_notice.h"
#include "lib/json/reader.h"

namespace korvel::app {
namespace {

class SplitExitNoticeTest : public ::testing::Test {
 protected:
  SplitExitNoticeTest() { SplitExitNotice::reset(); }
  ~SplitExitNoticeTest() override { SplitExitNotice::reset(); }
};

TEST_F(SplitExitNoticeTest, TheHeaderAndTheFieldKeepServiceIdsOnceSortedAsTexts) {
  EXPECT_EQ(SplitExitNotice::parseHeader(" 12 ,9,abc,12,0"), (std::vector<std::string>{"12", "9"}));
  EXPECT_EQ(SplitExitNotice::parseHeader(std::nullopt), std::vector<std::string>{});
  EXPECT_EQ(SplitExitNotice::parseHeader(""), std::vector<std::string>{});
  EXPECT_EQ(SplitExitNotice::parseHeader("1234567890123456789,01,-5"), std::vector<std::string>{}) << "19 digits, a leading 0";
  EXPECT_EQ(SplitExitNotice::parseField(json::parse(R"([10, "9", " 9 ", null, true, "x"])").value()),
            (std::vector<std::string>{"10", "9"}));
  EXPECT_EQ(SplitExitNotice::parseField(json::parse(R"("10,9")").value()), std::vector<std::string>{});
}

TEST_F(SplitExitNoticeTest, AReportNotifiesOnlyWhenTheListChangedAndAnEmptyListClearsTheService) {
  int heard = 0;
  const std::size_t listener = SplitExitNotice::addListener([&] { ++heard; });
  SplitExitNotice::report("41", {"12", "9"});
  SplitExitNotice::report("41", {"12", "9"});
  EXPECT_EQ(heard, 1);
  EXPECT_EQ(SplitExitNotice::unavailable().at("41"), (std::vector<std::string>{"12", "9"}));
  SplitExitNotice::report("42", {});
  EXPECT_EQ(heard, 1) << "nothing to clear";
  SplitExitNotice::report("41", {});
  EXPECT_EQ(heard, 2);
  EXPECT_FALSE(SplitExitNotice::unavailable().contains("41"));
  SplitExitNotice::removeListener(listener);
  SplitExitNotice::report("41", {"7"});
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace korvel::app
