#include <gtest/gtest.h>

#include <QImage>

#include <any>
#include <filesystem>

#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/testing/tests/gallery_page.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/diagnostics/visibility_check.h"

namespace korvel::toolkit::ui {
namespace {

// Renders the gallery page, then a dialog and a bottom sheet over it, into PNGs under the
// screenshot directory, and checks each stage through semantics and the visibility check.
class GalleryTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }

  void show() {
    tester.pumpWidget(Navigator::create({.key = navKey, .routes = {{"/", [](BuildContext&) { return gallery::page(); }}}}));
    tester.pumpAndSettle();
  }
  BuildContext& pageContext() { return tester.element(find::text("Change location")); }
  NavigatorState& nav() { return *navKey->currentState<NavigatorState>(); }
  // Writes the shot and answers whether it is a 400 x 720 image that is not one flat colour.
  bool shotLooksDrawn(const std::string& name) {
    tester.screenshot(name);
    QImage image(QString::fromStdString((screenshotDirectory() / (name + ".png")).string()));
    if (image.width() != 400 || image.height() != 720) return false;
    return image.pixel(5, 5) != image.pixel(200, 650);
  }

  WidgetTester tester;
  SemanticsTester semantics{tester};
  GlobalKeyRef navKey = GlobalKey::make("gallery navigator");
};

TEST_F(GalleryTest, PageDialogAndBottomSheet) {
  show();
  EXPECT_TRUE(shotLooksDrawn("gallery_page"));
  EXPECT_TRUE(semantics.contains({.label = "Search locations", .textField = true}));
  EXPECT_TRUE(semantics.contains("Location 102"));  // in the sheet
  // A labelled row is one button node: its texts (name, load) fold into it.
  EXPECT_TRUE(semantics.find("Location 1").config.isButton);
  EXPECT_TRUE(semantics.find({.label = "Change location", .header = true}).children.empty());
  EXPECT_TRUE(isReallyVisible(pageContext()));

  auto dialog = showDialog(pageContext(), {.builder = [this](BuildContext&) {
                                             return gallery::dialogCard([this] { nav().pop(); },
                                                                        [this] { nav().pop(std::any(true)); });
                                           }});
  tester.pumpAndSettle();
  EXPECT_TRUE(shotLooksDrawn("gallery_dialog"));
  EXPECT_EQ(checkVisibility(pageContext()).reason, "not on the top route");
  // The action and its text are one node with the button role.
  const SemanticsNode disconnect = semantics.find("Disconnect");
  EXPECT_TRUE(disconnect.config.isButton);
  EXPECT_TRUE(disconnect.children.empty());
  EXPECT_TRUE(semantics.contains("Disconnect?"));
  // The barrier hides the page from readers while the dialog is up.
  EXPECT_FALSE(semantics.contains("Location 1")) << semantics.dump();
  semantics.tap(disconnect);
  tester.pumpAndSettle();
  ASSERT_TRUE(dialog.isReady());
  EXPECT_TRUE(std::any_cast<bool>(dialog.value()));
  EXPECT_TRUE(isReallyVisible(pageContext()));

  auto sheet = showModalBottomSheet(pageContext(), {.builder = [](BuildContext&) { return gallery::sheetChoices(); },
                                                    .showDragHandle = true});
  tester.pumpAndSettle();
  EXPECT_TRUE(shotLooksDrawn("gallery_bottom_sheet"));
  // The sheet is a route of its own over a page that readers no longer reach.
  EXPECT_TRUE(semantics.contains("Protocol")) << semantics.dump();
  EXPECT_TRUE(semantics.contains("Location 201"));
  EXPECT_FALSE(semantics.contains("Location 1"));
  bool sheetScope = false;
  semantics.tree().visit([&](const SemanticsNode& node) {
    if (node.config.scopesRoute && node.findByLabel("Protocol") != nullptr) {
      sheetScope = true;
    }
  });
  EXPECT_TRUE(sheetScope) << semantics.dump();
  nav().pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(sheet.isReady());
}

}  // namespace
}  // namespace korvel::toolkit::ui
