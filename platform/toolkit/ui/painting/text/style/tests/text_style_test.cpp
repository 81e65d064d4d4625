#include "platform/toolkit/ui/painting/text/style/text_span.h"
#include "platform/toolkit/ui/painting/text/style/text_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

TEST(TextStyle, MergeTakesOnlyTheFieldsTheOtherSets) {
  TextStyle base;
  base.fontFamily = "Raleway";
  base.fontSize = 14;
  base.color = Color(0xFFFFFFFF);
  TextStyle change;
  change.fontSize = 20;
  change.fontWeight = FontWeight::bold;

  const TextStyle merged = base.merge(change);
  EXPECT_EQ(merged.fontFamily, "Raleway");
  EXPECT_EQ(merged.fontSize, 20);
  EXPECT_EQ(merged.fontWeight, FontWeight::bold);
  EXPECT_EQ(merged.color, Color(0xFFFFFFFF));
  EXPECT_EQ(base.copyWith(change), merged);
  EXPECT_EQ(base.withFontSize(20).withFontWeight(FontWeight::bold), merged);
  EXPECT_EQ(base.merge(TextStyle{}), base);
}

TEST(TextStyle, WeightsRoundToTheScale) {
  EXPECT_EQ(fontWeightFromValue(0), FontWeight::w100);
  EXPECT_EQ(fontWeightFromValue(449), FontWeight::w400);
  EXPECT_EQ(fontWeightFromValue(650), FontWeight::w700);
  EXPECT_EQ(fontWeightFromValue(2000), FontWeight::w900);
}

TEST(TextSpan, RunsInheritTheirAncestorsStyles) {
  const TextSpan span{.text = "Hello ",
                      .style = TextStyle{.fontFamily = "Raleway", .fontSize = 14},
                      .children = {TextSpan{.text = "big", .style = TextStyle{.fontSize = 30}},
                                   TextSpan{.text = "", .children = {TextSpan{.text = " world"}}}}};
  EXPECT_EQ(span.toPlainText(), "Hello big world");
  std::vector<std::pair<std::string, double>> runs;
  span.visitTextRuns(TextStyle{.fontSize = 10}, [&](std::string_view text, const TextStyle& style) {
    EXPECT_EQ(style.fontFamily, "Raleway");
    runs.emplace_back(std::string(text), *style.fontSize);
  });
  const std::vector<std::pair<std::string, double>> expected{{"Hello ", 14}, {"big", 30}, {" world", 14}};
  EXPECT_EQ(runs, expected);
}

TEST(TextSpan, CompareToTellsLayoutFromPaintChanges) {
  const TextSpan base{.text = "a", .children = {TextSpan{.text = "b", .style = TextStyle{.fontSize = 12}}}};
  TextSpan recoloured = base;
  recoloured.children[0].style->color = Color(0xFFFF0000);
  TextSpan resized = base;
  resized.children[0].style->fontSize = 13;
  TextSpan retexted = base;
  retexted.children[0].text = "c";
  TextSpan styledRoot = base;
  styledRoot.style = TextStyle{.color = Color(0xFF00FF00)};

  EXPECT_EQ(base.compareTo(base), RenderComparison::identical);
  EXPECT_EQ(base.compareTo(recoloured), RenderComparison::paint);
  EXPECT_EQ(base.compareTo(styledRoot), RenderComparison::paint);
  EXPECT_EQ(base.compareTo(resized), RenderComparison::layout);
  EXPECT_EQ(base.compareTo(retexted), RenderComparison::layout);
  TextSpan boxed = base;
  boxed.children.push_back(TextSpan{.placeholder = TextPlaceholder{}});
  TextSpan realigned = boxed;
  realigned.children.back().placeholder->alignment = PlaceholderAlignment::top;
  EXPECT_EQ(boxed.compareTo(realigned), RenderComparison::layout);
  EXPECT_EQ(boxed.toPlainText(), "ab\uFFFC");
}

}  // namespace
}  // namespace korvel::toolkit::ui
