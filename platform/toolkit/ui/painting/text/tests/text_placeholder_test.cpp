#include "platform/toolkit/ui/painting/text/text_painter.h"

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

#include <gtest/gtest.h>

namespace korvel::toolkit::ui {
namespace {

class TextPlaceholderTest : public ::testing::Test {
 protected:
  void SetUp() override { registry = text_testing::testFontRegistry(); }

  // "title" followed by one inline box.
  TextPainter titleWithBox(const std::string& title, TextPlaceholder placement, PlaceholderDimensions box) {
    TextSpan span{.text = title,
                  .style = TextStyle{.fontFamily = "Raleway", .fontSize = 16},
                  .children = {TextSpan{.placeholder = placement}}};
    TextPainter painter(span);
    painter.setFontRegistry(registry);
    painter.setPlaceholderDimensions({box});
    return painter;
  }

  double textWidth(const std::string& text) {
    TextPainter p(TextSpan{.text = text, .style = TextStyle{.fontFamily = "Raleway", .fontSize = 16}});
    p.setFontRegistry(registry);
    p.layout();
    return p.computeLineMetrics().at(0).width;
  }

  std::shared_ptr<const FontRegistry> registry;
};

TEST_F(TextPlaceholderTest, BoxFollowsTheTextAndTakesItsWidth) {
  TextPainter painter = titleWithBox("Draxo ", {PlaceholderAlignment::middle}, {Size(40, 12)});
  painter.layout();
  const auto boxes = painter.inlinePlaceholderBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const double before = textWidth("Draxo ");
  EXPECT_NEAR(boxes[0].rect.left, before, 0.01);
  EXPECT_NEAR(boxes[0].rect.width(), 40, 0.01);
  EXPECT_NEAR(boxes[0].rect.height(), 12, 1e-9);
  EXPECT_NEAR(painter.computeLineMetrics().at(0).width, before + 40, 0.01);
  // A small box in the middle of the text leaves the line as high as the text alone.
  TextPainter plain(TextSpan{.text = "Draxo ", .style = TextStyle{.fontFamily = "Raleway", .fontSize = 16}});
  plain.setFontRegistry(registry);
  plain.layout();
  EXPECT_EQ(painter.height(), plain.height());
  const LineMetrics line = painter.computeLineMetrics().at(0);
  const double textMiddle = line.baseline + (line.descent - line.ascent) / 2;
  EXPECT_NEAR(boxes[0].rect.center().dy, textMiddle, 1e-9);
}

TEST_F(TextPlaceholderTest, AlignmentDecidesTheLineBox) {
  struct Case {
    PlaceholderAlignment alignment;
    std::optional<double> baselineOffset;
    double expectedTopFromBaseline;  // negative: above the baseline; NaN: check the text edge
  };
  const double h = 40;
  for (const Case& c : {Case{PlaceholderAlignment::baseline, 30.0, -30}, Case{PlaceholderAlignment::aboveBaseline, {}, -40},
                        Case{PlaceholderAlignment::belowBaseline, {}, 0}}) {
    TextPainter painter = titleWithBox("Tall ", {c.alignment}, {Size(20, h), c.baselineOffset});
    painter.layout();
    const LineMetrics line = painter.computeLineMetrics().at(0);
    const Rect box = painter.inlinePlaceholderBoxes().at(0).rect;
    EXPECT_NEAR(box.top - line.baseline, c.expectedTopFromBaseline, 1e-9) << int(c.alignment);
    // The line grew to hold the box.
    EXPECT_LE(line.baseline - line.ascent, box.top + 1e-9);
    EXPECT_GE(line.baseline + line.descent, box.bottom - 1e-9);
    EXPECT_GE(painter.height(), h);
  }
  TextPainter top = titleWithBox("Tall ", {PlaceholderAlignment::top}, {Size(20, h)});
  top.layout();
  TextPainter bottom = titleWithBox("Tall ", {PlaceholderAlignment::bottom}, {Size(20, h)});
  bottom.layout();
  // The text's own box: the line without the box's extension on the other side.
  EXPECT_NEAR(top.inlinePlaceholderBoxes().at(0).rect.top, 0, 1e-9);
  EXPECT_NEAR(bottom.inlinePlaceholderBoxes().at(0).rect.bottom, bottom.computeLineMetrics().at(0).baseline +
                                                                     bottom.computeLineMetrics().at(0).descent, 1e-9);
}

TEST_F(TextPlaceholderTest, BoxWrapsToTheNextLineOrIsCutWithIt) {
  const double titleWidth = textWidth("Location name");
  TextPainter painter = titleWithBox("Location name ", {PlaceholderAlignment::middle}, {Size(50, 10)});
  painter.layout(0, titleWidth + 20);
  ASSERT_EQ(painter.computeLineMetrics().size(), 2u);
  const auto boxes = painter.inlinePlaceholderBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0].rect.left, 0, 0.01);
  EXPECT_GT(boxes[0].rect.top, painter.computeLineMetrics().at(0).baseline);

  painter.setMaxLines(1);
  painter.layout(0, titleWidth + 20);
  EXPECT_TRUE(painter.didExceedMaxLines());
  EXPECT_TRUE(painter.inlinePlaceholderBoxes().empty());
}

TEST_F(TextPlaceholderTest, BoxInRightToLeftTextSitsAtTheLeftEnd) {
  TextSpan span{.text = "\u0645\u0631\u062d\u0628\u0627 ",
                .style = TextStyle{.fontSize = 16},
                .children = {TextSpan{.placeholder = TextPlaceholder{PlaceholderAlignment::middle}}}};
  TextPainter painter(span, TextDirection::rtl);
  painter.setFontRegistry(registry);
  painter.setPlaceholderDimensions({{Size(30, 10)}});
  painter.layout(200, 200);
  const auto boxes = painter.inlinePlaceholderBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  const LineMetrics line = painter.computeLineMetrics().at(0);
  EXPECT_NEAR(line.left + line.width, 200, 1e-6);
  EXPECT_NEAR(boxes[0].rect.left, line.left, 0.01);
  EXPECT_NEAR(boxes[0].rect.width(), 30, 0.01);
}

}  // namespace
}  // namespace korvel::toolkit::ui
