// The account-changed page: the translated text in the middle and only the way back.

#include "app/features/business/account_changed/company_account_changed.h"

#include <gtest/gtest.h>

#include "app/widgets/buttons.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Opens the page on top of an empty home page and leaves it again through its button, so both the
// arrival and the return are checked on a real navigator.
TEST(CompanyAccountChangedTest, SaysTheAccountChangedAndItsOnlyControlGoesBack) {
  ui::text_testing::ensureGuiApplication();
  ui::WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  // Filled in while the first pump builds the home page, so it can be used only after that. The
  // context lies below the navigator, which lets Navigator::of find it.
  ui::BuildContext* home = nullptr;
  tester.pumpWidget(widget_testing::app(ui::Builder::create({.builder = [&home](ui::BuildContext& c) -> ui::WidgetPtr {
                                          home = &c;
                                          return ui::SizedBox::create({});
                                        }}),
                                        widget_testing::texts({{"business_error_account_changed", "The account changed."}})));
  // The result of the push is not awaited: the page stays open until the tap further down.
  ui::Navigator::of(*home)
      .push(ui::PageRoute::make({.builder = [](ui::BuildContext&) { return CompanyAccountChanged::create({}); }}))
      .ignore();
  tester.pumpAndSettle();
  // Looks for the message inside the keyed widget, so the same text elsewhere would not satisfy
  // it.
  EXPECT_TRUE(find::descendant(find::byKey(ui::ValueKey<std::string>::make(CompanyAccountChanged::kTextKey)),
                               find::text("The account changed."))
                  .exists());
  // The home page is an empty box, so a button found here can only come from the opened page or
  // the wrapper around it.
  const auto buttons = tester.elements(find::byType<PrimaryIconButton>());
  ASSERT_EQ(buttons.size(), 1u) << "the back button is the only control";
  tester.tap(find::byType<PrimaryIconButton>());
  tester.pumpAndSettle();
  EXPECT_FALSE(find::text("The account changed.").exists());
  // Swaps the tree for an empty box, taking down the navigator and its pages while the tester and
  // the executor scope still exist.
  tester.pumpWidget(ui::SizedBox::create({}));
}

}  // namespace
}  // namespace korvel::app
