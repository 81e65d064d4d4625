#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/widgets/badges.h"
#include "app/widgets/flags/country_codes.h"
#include "app/widgets/flags/flag_image.h"
#include "app/widgets/flags/tests/flag_set.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
using namespace toolkit::ui;

using flag_testing::appFolder;


// A tester whose images come from the app's own assets, as the program's are.
struct FlagWorld {
  explicit FlagWorld(Size size, double ratio = 1.0)
      : tester({.size = size, .devicePixelRatio = ratio, .fonts = text_testing::testFontRegistry()}), scale(ratio) {
    tester.binding().setService(
        std::make_shared<ImageServices>(tester.binding(), std::make_shared<const AssetBundle>(appFolder())));
  }

  void show(WidgetPtr page) {
    tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({}), .child = std::move(page)}));
    waitForImages();
  }

  // Images are drawn on the image workers; frames are pumped until every image on screen has
  // arrived (a few seconds at most, in real time).
  void waitForImages() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
      tester.pump();
      bool pending = false;
      for (Element* element : tester.elements(find::byType<Image>())) {
        if (auto* state = dynamic_cast<ImageState*>(element->stateBase()); state && !state->imageInfo()) pending = true;
      }
      if (!pending) break;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "images did not load";
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      tester.idle();
    }
    tester.pumpAndSettle();
  }

  // The frame's pixel under a logical point.
  QRgb pixelAt(Offset logical) { return tester.view().frame().pixel(int(logical.dx * scale), int(logical.dy * scale)); }

  WidgetTester tester;
  double scale;
  toolkit::async::Executor::Scope scope{tester.executor()};
};

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

WidgetPtr centred(WidgetPtr child) {
  return ColoredBox::create({.color = KorvelPalette::base, .child = Center::create({.child = std::move(child)})});
}

TEST(ServicePlaceFlagTest, AKnownCodeDrawsTheCountrysFlagInACircle) {
  KORVEL_REQUIRE_FLAG_SET();
  FlagWorld world({100, 100});
  world.show(centred(ServicePlaceFlag::create({.key = named("flag"), .countryCode = "DE", .placeName = "Berlin", .size = 60})));
  EXPECT_EQ(world.tester.getSize(find::byKey(named("flag"))), Size(60, 60));
  EXPECT_EQ(find::byType<Image>().count(), 1u);
  // The bands of the German flag, top to bottom, down the middle.
  const QRgb top = world.pixelAt({50, 30});
  const QRgb middle = world.pixelAt({50, 50});
  const QRgb bottom = world.pixelAt({50, 72});
  EXPECT_LT(qRed(top) + qGreen(top) + qBlue(top), 60) << std::hex << top;
  EXPECT_GT(qRed(middle), 180) << std::hex << middle;
  EXPECT_LT(qGreen(middle), 60) << std::hex << middle;
  EXPECT_GT(qRed(bottom), 200) << std::hex << bottom;
  EXPECT_GT(qGreen(bottom), 160) << std::hex << bottom;
  // Round: the corners of its box show the page beneath.
  EXPECT_EQ(Color(world.pixelAt({22, 22})), KorvelPalette::base);
  EXPECT_EQ(Color(world.pixelAt({77, 77})), KorvelPalette::base);
}

TEST(ServicePlaceFlagTest, TheFlagIsDrawnAtTheScreensPixelRatio) {
  KORVEL_REQUIRE_FLAG_SET();
  FlagWorld world({100, 100}, 2.0);
  world.show(centred(ServicePlaceFlag::create({.countryCode = "jp", .placeName = "Tokyo", .size = 28})));
  const auto& state = world.tester.state<ImageState>(find::byType<Image>());
  ASSERT_TRUE(state.imageInfo());
  EXPECT_EQ(state.imageInfo()->image.size(), QSize(56, 56));
  EXPECT_DOUBLE_EQ(state.imageInfo()->logicalSize().width, 28);
  // Japan's red disc in the centre, white around it.
  const QRgb centre = world.pixelAt({50, 50});
  EXPECT_GT(qRed(centre), 150);
  EXPECT_LT(qGreen(centre), 60);
  const QRgb white = world.pixelAt({50, 39});
  EXPECT_GT(qGreen(white), 220) << std::hex << white;
}

struct PlaceholderCase {
  std::optional<std::string> code;
  std::string place;
  std::string letter;
};

class PlaceholderTest : public ::testing::TestWithParam<PlaceholderCase> {};

TEST_P(PlaceholderTest, NoCountryDrawsTheLetterDisc) {
  FlagWorld world({100, 100});
  world.show(centred(
      ServicePlaceFlag::create({.key = named("flag"), .countryCode = GetParam().code, .placeName = GetParam().place, .size = 40})));
  EXPECT_EQ(find::byType<Image>().count(), 0u);
  EXPECT_EQ(find::text(GetParam().letter).count(), 1u);
  EXPECT_EQ(world.tester.getSize(find::byKey(named("flag"))), Size(40, 40));
  EXPECT_EQ(Color(world.pixelAt({50, 32})), KorvelPalette::darkSurface);
  EXPECT_EQ(Color(world.pixelAt({32, 32})), KorvelPalette::base);
}

INSTANTIATE_TEST_SUITE_P(Codes, PlaceholderTest,
                         ::testing::Values(PlaceholderCase{"zz", "Zurich", "Z"}, PlaceholderCase{"xk", " pristina", "P"},
                                           PlaceholderCase{"deu", "Berlin", "B"}, PlaceholderCase{std::nullopt, "", "?"}));

TEST(ServicePlaceFlagTest, WithoutTheAssetsAKnownCodeIsAPlainDisc) {
  FlagWorld world({100, 100});
  world.tester.binding().setService(std::make_shared<ImageServices>(world.tester.binding()));
  world.show(centred(ServicePlaceFlag::create({.countryCode = "de", .placeName = "Berlin", .size = 40})));
  EXPECT_EQ(find::byType<Image>().count(), 0u);
  EXPECT_EQ(Color(world.pixelAt({50, 50})), KorvelPalette::darkSurface);
}

// ---- screenshots of what a user sees: the app's background, flags at the sizes the screens use ----

WidgetPtr flagRow(double size, std::vector<std::string> codes) {
  WidgetList children;
  for (const std::string& code : codes) {
    children.push_back(ServicePlaceFlag::create({.countryCode = code, .placeName = code, .size = size}));
  }
  return Wrap::create({.spacing = 8, .runSpacing = 8, .children = std::move(children)});
}

WidgetPtr rowPage() {
  const std::vector<std::string> codes = {"us", "gb", "de", "fr", "nl", "se", "ch", "jp", "kr", "br", "ca", "au",
                                          "in", "za", "ae", "tr", "sg", "hk", "ua", "pl", "es", "it", "fi", "il"};
  return PrimaryBackground::create({
      .type = BgType::simple,
      .child = Padding::create({.padding = EdgeInsets::all(12), .child = Column::create({
          .crossAxisAlignment = CrossAxisAlignment::start,
          .children = {flagRow(18, codes), SizedBox::create({.height = 12}), flagRow(28, codes),
                       SizedBox::create({.height = 12}), flagRow(40, {"np", "ch", "va", "ca", "br", "kr", "sa", "bt"}),
                       SizedBox::create({.height = 12}),
                       Row::create({.children = {
                           ServicePlaceFlag::create({.countryCode = "zz", .placeName = "Zurich", .size = 28}),
                           SizedBox::create({.width = 8}),
                           ServicePlaceFlag::create({.placeName = "", .size = 28}),
                           SizedBox::create({.width = 8}),
                           ServicePlaceFlag::create({.countryCode = "de", .placeName = "Berlin", .size = 28, .dimmed = true}),
                           SizedBox::create({.width = 8}),
                           ServicePlaceFlag::create({.countryCode = "de", .placeName = "Berlin", .size = 28}),
                       }})}})})});
}

TEST(ServicePlaceFlagScreenshotTest, ARowOfFlags) {
  KORVEL_REQUIRE_FLAG_SET();
  for (const double ratio : {1.0, 2.0}) {
    FlagWorld world({400, 260}, ratio);
    world.show(rowPage());
    const auto path = world.tester.screenshot(ratio == 1.0 ? "place_flags_row" : "place_flags_row@2x");
    QImage shot(QString::fromStdString(path.string()));
    EXPECT_EQ(shot.width(), int(400 * ratio));
  }
}

TEST(ServicePlaceFlagScreenshotTest, EveryCountrysFlag) {
  KORVEL_REQUIRE_FLAG_SET();
  WidgetList flags;
  for (const std::string_view code : isoCountryCodes()) {
    flags.push_back(ServicePlaceFlag::create({.countryCode = std::string(code), .placeName = std::string(code), .size = 26}));
  }
  FlagWorld world({420, 720}, 2.0);
  world.show(ColoredBox::create({.color = KorvelPalette::base,
                                 .child = Padding::create({.padding = EdgeInsets::all(8),
                                                           .child = Wrap::create({.spacing = 6, .runSpacing = 6,
                                                                                  .children = std::move(flags)})})}));
  EXPECT_EQ(find::byType<Image>().count(), 249u);
  world.tester.screenshot("place_flags_all@2x");
}

}  // namespace
}  // namespace korvel::app
