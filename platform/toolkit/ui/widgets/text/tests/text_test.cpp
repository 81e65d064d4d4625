// Text, RichText, DefaultTextStyle and FittedBox: measurement through the widget tree with
// line limits, ellipsis, inherited styles, the user's text scale and scale-down labels.

#include "platform/toolkit/ui/widgets/text/text.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_fitted_box.h"
#include "platform/toolkit/ui/rendering/text/render_paragraph.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/default_text_style.h"
#include "platform/toolkit/ui/widgets/layout/single_child/fitted_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {
namespace {

const char* const kLong = "Secure connection to the fastest location near you";

class TextWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _previous = FontRegistry::current();
    FontRegistry::setCurrent(text_testing::testFontRegistry());
  }
  void TearDown() override { FontRegistry::setCurrent(_previous); }

  static RenderParagraph& paragraph(WidgetTester& tester, const Finder& finder) {
    return dynamic_cast<RenderParagraph&>(tester.renderObject(finder));
  }

  // `text` at the top-left, in a box `width` wide.
  static WidgetPtr inBox(double width, WidgetPtr text) {
    return Align::create({.alignment = Alignment::topLeft, .child = SizedBox::create({.width = width, .child = text})});
  }

 private:
  std::shared_ptr<const FontRegistry> _previous;
};

TEST_F(TextWidgetTest, MaxLinesWithEllipsisEndsTheLastLine) {
  WidgetTester tester;
  tester.pumpWidget(inBox(120, Text::create({.data = kLong, .maxLines = 1, .overflow = TextOverflow::ellipsis})));
  RenderParagraph& p = paragraph(tester, find::byType<Text>());
  EXPECT_TRUE(p.didExceedMaxLines());
  const std::string shown = p.layoutText();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), kEllipsis);
  EXPECT_LT(shown.size(), std::string(kLong).size());
  EXPECT_LE(p.size().width, 120);
  EXPECT_NEAR(p.size().height, p.textPainter().preferredLineHeight(), 1.0) << "one line";

  // Without a limit the text wraps onto several lines in the same width.
  tester.pumpWidget(inBox(120, Text::create({.data = kLong})));
  RenderParagraph& wrapped = paragraph(tester, find::byType<Text>());
  EXPECT_FALSE(wrapped.didExceedMaxLines());
  EXPECT_GT(wrapped.size().height, 2.5 * wrapped.textPainter().preferredLineHeight());
}

TEST_F(TextWidgetTest, TextScaleComesFromTheMediaQuery) {
  auto measure = [](double scale, std::optional<double> own) {
    WidgetTester tester({.platform = MediaQueryData{.textScaleFactor = scale}});
    tester.pumpWidget(Align::create(
        {.child = Text::create({.data = "Connect", .style = TextStyle{.fontSize = 16}, .textScaleFactor = own})}));
    return tester.getSize(find::byType<Text>());
  };
  const Size normal = measure(1.0, std::nullopt);
  const Size doubled = measure(2.0, std::nullopt);
  EXPECT_NEAR(doubled.width, 2 * normal.width, 2.0);
  EXPECT_NEAR(doubled.height, 2 * normal.height, 2.0);
  EXPECT_EQ(measure(2.0, 1.0), normal) << "the widget's own factor wins";
}

TEST_F(TextWidgetTest, DefaultTextStyleIsInheritedAndMerged) {
  WidgetTester tester;
  tester.pumpWidget(DefaultTextStyle::create(
      {.style = TextStyle{.color = Color(0xFFFFFFFF), .fontFamily = "Raleway", .fontSize = 20},
       .maxLines = 2,
       .child = DefaultTextStyle::merge(
           {.style = TextStyle{.fontWeight = FontWeight::w700},
            .child = Align::create(
                {.child = Text::create({.data = "Hi", .style = TextStyle{.color = Color(0xFF3DDC84)}})})})}));
  RenderParagraph& p = paragraph(tester, find::byType<Text>());
  ASSERT_TRUE(p.text().style.has_value());
  const TextStyle& style = *p.text().style;
  EXPECT_EQ(style.fontSize, 20.0);
  EXPECT_EQ(style.fontFamily, std::optional<std::string>("Raleway"));
  EXPECT_EQ(style.fontWeight, FontWeight::w700);
  EXPECT_EQ(style.color, Color(0xFF3DDC84)) << "the text's own style wins";
  EXPECT_EQ(p.settings().maxLines, 2);
}

TEST_F(TextWidgetTest, FittedBoxScalesALongLabelDown) {
  WidgetTester tester;
  tester.pumpWidget(inBox(100, FittedBox::create({.fit = BoxFit::scaleDown, .child = Text::create({.data = kLong})})));
  RenderParagraph& p = paragraph(tester, find::byType<Text>());
  auto& fitted = dynamic_cast<RenderFittedBox&>(tester.renderObject(find::byType<FittedBox>()));
  EXPECT_GT(p.size().width, 100) << "laid out on one line at its natural width";
  EXPECT_NEAR(fitted.size().width, 100, 1e-6);
  const double scale = fitted.childTransform().mapPoint({1, 0}).dx - fitted.childTransform().mapPoint({0, 0}).dx;
  EXPECT_NEAR(scale, 100 / p.size().width, 1e-6);
  EXPECT_NEAR(tester.getRect(find::byType<Text>()).width(), 100, 1e-6) << "on screen it fits";

  tester.pumpWidget(inBox(100, FittedBox::create({.fit = BoxFit::scaleDown, .child = Text::create({.data = "OK"})})));
  auto& small = dynamic_cast<RenderFittedBox&>(tester.renderObject(find::byType<FittedBox>()));
  EXPECT_EQ(small.childTransform().mapPoint({1, 0}).dx - small.childTransform().mapPoint({0, 0}).dx, 1.0);
}

TEST_F(TextWidgetTest, RightToLeftTextAlignsToTheRight) {
  WidgetTester tester;
  tester.pumpWidget(inBox(300, Text::create({.data = "\u0627\u062a\u0635\u0627\u0644",  // "connection"
                                             .textDirection = TextDirection::rtl})));
  RenderParagraph& p = paragraph(tester, find::byType<Text>());
  EXPECT_EQ(p.settings().textDirection, TextDirection::rtl);
  ASSERT_FALSE(p.textPainter().computeLineMetrics().empty());
  const LineMetrics line = p.textPainter().computeLineMetrics().front();
  EXPECT_NEAR(line.left + line.width, 300, 1.0) << "start is the right edge";
}

}  // namespace
}  // namespace korvel::toolkit::ui
