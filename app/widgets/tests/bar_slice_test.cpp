/*
 * Checks by pixels that a bar slice paints the part of the page background that lies beneath it,
 * and when it repaints. The fixture writes two-band background pictures into a temporary asset
 * folder and registers image services on it, so a pixel's colour tells both the picture and the
 * band it came from. Tests pump a page, wait in real time where a picture must be decoded, then
 * read pixels of the drawn frame. Others read the alignment, the scope and the app bar inset
 * without looking at pixels.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_bar_slice.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

constexpr Color kRed{0xFFFF0000};
constexpr Color kGreen{0xFF00FF00};
constexpr Color kBlue{0xFF0000FF};
constexpr Color kYellow{0xFFFFFF00};
constexpr Color kCover{0xFF202020};

// The page background with a slice 56 high at `sliceTop`, over an opaque cover that hides
// the page background everywhere else, so what shows inside the slice is the slice's own
// painting.
class BarSliceTest : public ::testing::Test {
 protected:
  BarSliceTest() {
    text_testing::ensureGuiApplication();
    // The process id and the test name keep the folders of tests running at the same time apart,
    // since the destructor deletes the whole folder.
    root = std::filesystem::temp_directory_path() /
           ("korvel_bar_slice_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root / "assets/images/bg");
    // simple: red above y = 150, green below; circle: blue above, yellow below (400 x 720).
    writeBands(root / std::string(backgroundAsset(BgType::simple)), QColor(255, 0, 0), QColor(0, 255, 0));
    writeBands(root / std::string(backgroundAsset(BgType::circle)), QColor(0, 0, 255), QColor(255, 255, 0));
    tester.binding().setService(
        std::make_shared<ImageServices>(tester.binding(), std::make_shared<const AssetBundle>(root)));
  }
  ~BarSliceTest() override {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // Rows 0 to 149 get top and rows 150 to 719 get bottom. The picture has the size of the 400 x
  // 720 background box, so a picture row is the page row of the same number.
  static void writeBands(const std::filesystem::path& file, QColor top, QColor bottom) {
    QImage image(400, 720, QImage::Format_RGB32);
    image.fill(bottom);
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 400; ++x) image.setPixelColor(x, y, top);
    }
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  }

  // Without a type there is no PrimaryBackground above the slice, which is how the missing scope
  // is tested. The slice comes after the cover in the stack and so paints over it.
  static WidgetPtr page(std::optional<BgType> type, double sliceTop, std::optional<Color> colour = std::nullopt) {
    WidgetPtr content = Stack::create({
        .fit = StackFit::expand,
        .children = {ColoredBox::create({.color = kCover}),
                     Positioned::create({.left = 0, .top = sliceTop, .right = 0, .height = 56,
                                         .child = KorvelBarSlice::create({.color = colour})})},
    });
    if (!type) return content;
    return PrimaryBackground::create({.type = *type, .child = content});
  }

  // Shows `widget`, then draws the frames the loaded images ask for until the pixel at
  // (x, y) has `expected` (real time: images decode on workers, and the page background and
  // the slice each load theirs). Answers whether it got there.
  bool showUntil(WidgetPtr widget, int x, int y, Color expected) {
    tester.pumpWidget(std::move(widget));
    tester.pumpAndSettle();
    return tester.executor().pumpUntil(
        [&] {
          // Settles only when a frame has been asked for, for example by a decoded picture; the
          // pixel is then read again on each turn until it matches or 10 seconds pass.
          if (tester.hasScheduledFrame()) tester.pumpAndSettle();
          return pixel(x, y) == expected;
        },
        std::chrono::seconds(10));
  }

  Color pixel(int x, int y) { return Color(tester.view().frame().pixel(x, y)); }

  WidgetTester tester;
  std::filesystem::path root;
};

TEST_F(BarSliceTest, TheSliceShowsThePartOfTheBackgroundThatLiesUnderIt) {
  // The slice covers rows 120 to 175, so it holds the band edge at 150 and both colours show. A
  // slice that drew the picture from the picture's own top would still be red at row 160.
  ASSERT_TRUE(showUntil(page(BgType::simple, 120), 200, 125, kRed));  // background row 125
  EXPECT_EQ(pixel(200, 60), kCover);    // outside the slice
  EXPECT_EQ(pixel(200, 160), kGreen);   // background row 160, past the band edge
  EXPECT_EQ(pixel(200, 200), kCover);
}

TEST_F(BarSliceTest, ANewBackgroundTypeGetsANewPainter) {
  ASSERT_TRUE(showUntil(page(BgType::simple, 120), 200, 125, kRed));
  ASSERT_TRUE(showUntil(page(BgType::circle, 120), 200, 125, kBlue));
  EXPECT_EQ(pixel(200, 160), kYellow);
}

// A slice at `sliceTop` under a scope whose background box is one of two boxes of the page,
// so that the key can change while the type (and so the decoration) stays.
WidgetPtr twoBoxPage(BgType type, const GlobalKeyRef& first, const GlobalKeyRef& second, bool onSecond,
                     double sliceTop = 120) {
  // Both boxes are 400 x 720 and lie at the same place, so switching the key changes which box is
  // measured but not where the slice lies inside it.
  return PrimaryBackgroundScope::create(
      {.type = type,
       .backgroundKey = onSecond ? second : first,
       .child = Stack::create({.fit = StackFit::expand,
                               .children = {SizedBox::create({.key = first, .width = 400, .height = 720}),
                                            SizedBox::create({.key = second, .width = 400, .height = 720}),
                                            Positioned::create({.left = 0, .top = sliceTop, .right = 0, .height = 56,
                                                                .child = KorvelBarSlice::create({})})}})});
}

TEST_F(BarSliceTest, ARebuiltSliceRepaintsOnlyForAnotherDecorationOrBackgroundBoxOrWhenItMoved) {
  const GlobalKeyRef first = GlobalKey::make("first");
  const GlobalKeyRef second = GlobalKey::make("second");
  ASSERT_TRUE(showUntil(twoBoxPage(BgType::simple, first, second, false), 200, 125, kRed));
  // The reference is kept across the steps below, which relies on rebuilds keeping this render
  // object.
  const RenderObject& slicePaint =
      tester.renderObject(find::descendant(find::byType<KorvelBarSlice>(), find::byType<CustomPaint>()));
  struct Step {
    const char* what;
    BgType type;
    bool onSecond;
    double sliceTop;
    bool repaints;
  };
  // Each step is compared with the page the step before it left, so the order matters: the third
  // repeats the second to show that the new key causes one repaint, not a repaint on every later
  // build.
  for (const Step& step : {Step{"same box, same decoration", BgType::simple, false, 120, false},
                           Step{"another background box", BgType::simple, true, 120, true},
                           Step{"same again", BgType::simple, true, 120, false},
                           Step{"moved down", BgType::simple, true, 160, true},
                           Step{"another decoration", BgType::circle, true, 160, true}}) {
    SCOPED_TRACE(step.what);
    // The tally is made anew for each step, before its pump, so paints of earlier steps do not
    // count.
    PaintTally tally;
    tester.pumpWidget(twoBoxPage(step.type, first, second, step.onSecond, step.sliceTop));
    EXPECT_EQ(tally.paints(slicePaint) > 0, step.repaints);
    // Row 165 of the background, below its band edge, not the picture of the slice at 120.
    if (step.sliceTop == 160 && step.type == BgType::simple) {
      EXPECT_EQ(pixel(200, 165), kGreen);
    }
  }
}

// Rows 125 and 160 lie on either side of the band edge, so one colour at both shows that no
// background picture is drawn.
TEST_F(BarSliceTest, AnExplicitColourIsPaintedAsIs) {
  tester.pumpWidget(page(BgType::simple, 120, Color(0xFF123456)));
  tester.pumpAndSettle();
  EXPECT_EQ(pixel(200, 125), Color(0xFF123456));
  EXPECT_EQ(pixel(200, 160), Color(0xFF123456));
}

TEST_F(BarSliceTest, WithoutAScopeTheSlicePaintsTheBaseColour) {
  tester.pumpWidget(page(std::nullopt, 120));
  tester.pumpAndSettle();
  EXPECT_EQ(pixel(200, 125), KorvelPalette::base);
}

TEST_F(BarSliceTest, AnImageThatDoesNotLoadLeavesTheBaseColour) {
  // Removed after the fixture wrote it and before the first pump, so the load itself fails.
  std::filesystem::remove(root / std::string(backgroundAsset(BgType::simple)));
  tester.pumpWidget(page(BgType::simple, 120));
  // A failed load leaves the cache again.
  ImageCache& cache = tester.binding().service<ImageServices>().cache();
  // An untouched cache is empty as well, so the miss count is what shows that the load has
  // started; only then does an empty cache mean that it has failed.
  ASSERT_TRUE(tester.executor().pumpUntil([&] { return cache.misses() > 0 && cache.entryCount() == 0; },
                                          std::chrono::seconds(10)));
  tester.pumpAndSettle();
  EXPECT_EQ(pixel(200, 125), KorvelPalette::base);
}

TEST_F(BarSliceTest, TheAlignmentIsTheSliceOriginInsideTheBackgroundBox) {
  tester.pumpWidget(page(BgType::simple, 120));
  const auto& scope = tester.widget<PrimaryBackgroundScope>(find::byType<PrimaryBackgroundScope>());
  const std::optional<SliceAlignment> a = sliceAlignment(tester.element(find::byType<KorvelBarSlice>()),
                                                         *scope.props.backgroundKey);
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->originInBackground, Offset(0, 120));
  EXPECT_EQ(a->backgroundSize, Size(400, 720));
}

TEST_F(BarSliceTest, TheBackgroundKeyStaysAcrossRebuildsAndScopesNotifyOnlyOnChange) {
  tester.pumpWidget(page(BgType::simple, 120));
  const GlobalKeyRef first =
      tester.widget<PrimaryBackgroundScope>(find::byType<PrimaryBackgroundScope>()).props.backgroundKey;
  EXPECT_EQ(first->debugLabel(), "primary-background-box");
  tester.pumpWidget(page(BgType::circle, 80));
  const auto& scope = tester.widget<PrimaryBackgroundScope>(find::byType<PrimaryBackgroundScope>());
  EXPECT_EQ(scope.props.backgroundKey, first);
  EXPECT_EQ(toString(scope.props.type), "BgType.circle");
  // The scope now holds circle and the first key. Against an old scope with simple it must notify;
  // against one with equal values it must not.
  EXPECT_TRUE(scope.updateShouldNotify(*PrimaryBackgroundScope::create({.type = BgType::simple, .backgroundKey = first})));
  EXPECT_FALSE(scope.updateShouldNotify(*PrimaryBackgroundScope::create({.type = BgType::circle, .backgroundKey = first})));
}

// The default extra gives 24 + 56 + 12 = 92, and an extra of 0 gives 80. The builder runs while
// the page is pumped, so both values are set before the checks.
TEST_F(BarSliceTest, AppBarInsetIsTheSafeAreaTopPlusTheBarAndExtra) {
  double standard = 0, none = 0;
  tester.pumpWidget(MediaQuery::create({.data = MediaQueryData{.size = {400, 720}, .padding = EdgeInsets::only({.top = 24})},
                                        .child = Builder::create({.builder = [&](BuildContext& context) {
                                          standard = appBarInset(context);
                                          none = appBarInset(context, 0);
                                          return SizedBox::shrink();
                                        }})}));
  EXPECT_EQ(standard, 24 + 56 + 12);
  EXPECT_EQ(none, 24 + 56);
}

}  // namespace
}  // namespace korvel::app
