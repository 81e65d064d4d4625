#include "platform/toolkit/ui/painting/text/text_painter.h"

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/painting/text/text_overflow.h"

#include <gtest/gtest.h>

#include <QRawFont>

#include <string>

namespace korvel::toolkit::ui {
namespace {

class TextPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { registry = text_testing::testFontRegistry(); }

  TextPainter painterFor(const std::string& text, TextStyle style = {}, TextDirection direction = TextDirection::ltr) {
    TextPainter painter(TextSpan{.text = text, .style = style}, direction);
    painter.setFontRegistry(registry);
    return painter;
  }

  static TextStyle raleway(double size, FontWeight weight = FontWeight::normal) {
    TextStyle style;
    style.fontFamily = "Raleway";
    style.fontSize = size;
    style.fontWeight = weight;
    return style;
  }

  std::shared_ptr<const FontRegistry> registry;
};

TEST_F(TextPainterTest, MeasuresGrowWithTextAndFontSize) {
  KORVEL_REQUIRE_RALEWAY();
  TextPainter shortText = painterFor("Connect", raleway(14));
  TextPainter longText = painterFor("Connect to the fastest server", raleway(14));
  TextPainter bigText = painterFor("Connect", raleway(28));
  for (TextPainter* p : {&shortText, &longText, &bigText}) p->layout();

  EXPECT_GT(shortText.width(), 0);
  EXPECT_GT(longText.width(), shortText.width() * 3);
  EXPECT_EQ(longText.height(), shortText.height());
  // Twice the size is twice the measure (unhinted glyphs scale linearly), up to the rounding
  // of each measure to whole pixels.
  EXPECT_NEAR(bigText.width(), 2 * shortText.width(), 2.0);
  EXPECT_NEAR(bigText.height(), 2 * shortText.height(), 2.0);
  EXPECT_EQ(shortText.width(), shortText.maxIntrinsicWidth());
}

TEST_F(TextPainterTest, TextScaleFactorScalesFontSizes) {
  KORVEL_REQUIRE_RALEWAY();
  TextPainter scaled = painterFor("Secure connection", raleway(14));
  scaled.setTextScaleFactor(1.5);
  scaled.layout();
  TextPainter bigger = painterFor("Secure connection", raleway(21));
  bigger.layout();
  EXPECT_EQ(scaled.size(), bigger.size());

  // A change of scale after a layout is picked up by the next layout.
  scaled.setTextScaleFactor(1.0);
  scaled.layout();
  EXPECT_LT(scaled.width(), bigger.width() * 0.8);
}

TEST_F(TextPainterTest, LetterAndWordSpacingWidenTheText) {
  TextStyle spaced = raleway(14);
  spaced.letterSpacing = 2;
  TextPainter letters = painterFor("abcd", spaced);
  TextPainter plain = painterFor("abcd", raleway(14));
  letters.layout();
  plain.layout();
  // After every glyph, the last one included.
  EXPECT_NEAR(letters.computeLineMetrics().at(0).width, plain.computeLineMetrics().at(0).width + 8, 0.01);

  TextStyle words = raleway(14);
  words.wordSpacing = 5;
  TextPainter wide = painterFor("a b c", words);
  TextPainter narrow = painterFor("a b c", raleway(14));
  wide.layout();
  narrow.layout();
  EXPECT_NEAR(wide.computeLineMetrics().at(0).width, narrow.computeLineMetrics().at(0).width + 10, 0.01);
}

TEST_F(TextPainterTest, WrapsWithinMaxWidthAndReportsIntrinsicWidths) {
  KORVEL_REQUIRE_RALEWAY();
  TextPainter painter = painterFor("Choose the location that suits you best", raleway(16));
  painter.layout(0, 120);
  const auto lines = painter.computeLineMetrics();
  ASSERT_GT(lines.size(), 2u);
  EXPECT_LE(painter.width(), 120);
  double total = 0;
  for (const LineMetrics& line : lines) {
    EXPECT_LE(line.width, 120 + 1e-6);
    total += line.height;
  }
  EXPECT_NEAR(painter.height(), total, 1.0);
  EXPECT_FALSE(painter.didExceedMaxLines());

  TextPainter word = painterFor("location", raleway(16));
  word.layout();
  EXPECT_EQ(painter.minIntrinsicWidth(), word.width());  // the widest word
  EXPECT_GT(painter.maxIntrinsicWidth(), 120);

  // A minimum width widens the box; the text stays where its alignment puts it.
  painter.layout(300, 400);
  EXPECT_EQ(painter.width(), 300);
}

TEST_F(TextPainterTest, HardLineBreaksStartNewLines) {
  TextPainter painter = painterFor("one\ntwo\n\nfour", raleway(14));
  painter.layout();
  const auto lines = painter.computeLineMetrics();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].hardBreak);
  EXPECT_EQ(lines[2].width, 0);  // an empty line keeps its height
  EXPECT_GT(lines[2].height, 0);
  EXPECT_EQ(painter.layoutText(), "one\ntwo\n\nfour");
}

struct EllipsisCase {
  const char* name;
  std::optional<int> maxLines;
  int expectedLines;
};

class TextPainterEllipsisTest : public TextPainterTest, public ::testing::WithParamInterface<EllipsisCase> {};

TEST_P(TextPainterEllipsisTest, LastAllowedLineEndsInEllipsis) {
  KORVEL_REQUIRE_RALEWAY();
  const EllipsisCase& c = GetParam();
  const std::string text = "Your subscription renews automatically every month until you cancel it";
  TextPainter painter = painterFor(text, raleway(14));
  painter.setMaxLines(c.maxLines);
  painter.setEllipsis(kEllipsis);
  painter.layout(0, 150);

  EXPECT_TRUE(painter.didExceedMaxLines());
  const auto lines = painter.computeLineMetrics();
  ASSERT_EQ(int(lines.size()), c.expectedLines);
  EXPECT_LE(lines.back().width, 150 + 1e-6);
  const std::string shown = painter.layoutText();
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), kEllipsis);
  // What is kept is the start of the text (no space before the ellipsis).
  const std::string kept = shown.substr(0, shown.size() - 3);
  EXPECT_EQ(text.rfind(kept, 0), 0u) << shown;
  EXPECT_NE(kept.back(), ' ');
  // The last line uses its room: one more character would not have fitted with the ellipsis.
  EXPECT_GT(lines.back().width, 150 - 2 * 14) << shown;
}

INSTANTIATE_TEST_SUITE_P(Lines, TextPainterEllipsisTest,
                         ::testing::Values(EllipsisCase{"one", 1, 1}, EllipsisCase{"two", 2, 2},
                                           EllipsisCase{"unlimitedMeansOne", std::nullopt, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextPainterTest, TextThatFitsIsNotEllipsised) {
  TextPainter painter = painterFor("Short", raleway(14));
  painter.setMaxLines(2);
  painter.setEllipsis(kEllipsis);
  painter.layout(0, 200);
  EXPECT_FALSE(painter.didExceedMaxLines());
  EXPECT_EQ(painter.layoutText(), "Short");
}

TEST_F(TextPainterTest, MaxLinesWithoutEllipsisDropsTheRest) {
  TextPainter painter = painterFor("alpha beta gamma delta epsilon zeta eta theta", raleway(14));
  painter.setMaxLines(2);
  painter.layout(0, 80);
  EXPECT_TRUE(painter.didExceedMaxLines());
  EXPECT_EQ(painter.computeLineMetrics().size(), 2u);
}

TEST_F(TextPainterTest, EllipsisKeepsSurrogatePairsWhole) {
  TextPainter painter = painterFor("\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600", raleway(20));
  painter.setEllipsis(kEllipsis);
  painter.layout(0, 70);
  const QString shown = QString::fromStdString(painter.layoutText());
  ASSERT_TRUE(painter.didExceedMaxLines());
  for (qsizetype i = 0; i < shown.size(); ++i) {
    if (shown.at(i).isHighSurrogate()) {
      ASSERT_LT(i + 1, shown.size());
      EXPECT_TRUE(shown.at(i + 1).isLowSurrogate());
    }
    EXPECT_FALSE(shown.at(i).isLowSurrogate() && (i == 0 || !shown.at(i - 1).isHighSurrogate()));
  }
}

struct AlignCase {
  const char* name;
  TextDirection direction;
  TextAlign align;
  enum Edge { left, right, center } edge;
};

class TextPainterAlignTest : public TextPainterTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextPainterAlignTest, PlacesLinesByResolvedAlignment) {
  const AlignCase& c = GetParam();
  TextPainter painter = painterFor(c.direction == TextDirection::rtl ? "\u0645\u0631\u062d\u0628\u0627" : "Hello",
                                   raleway(16), c.direction);
  painter.setTextAlign(c.align);
  painter.layout(300, 300);
  ASSERT_EQ(painter.width(), 300);
  const LineMetrics line = painter.computeLineMetrics().at(0);
  ASSERT_GT(line.width, 0);
  switch (c.edge) {
    case AlignCase::left: EXPECT_NEAR(line.left, 0, 1e-6); break;
    case AlignCase::right: EXPECT_NEAR(line.left + line.width, 300, 1e-6); break;
    case AlignCase::center: EXPECT_NEAR(line.left + line.width / 2, 150, 1e-6); break;
  }
  // The glyphs are where the line says.
  QRectF inked;
  for (const QGlyphRun& run : painter.glyphRuns()) inked |= run.boundingRect();
  EXPECT_NEAR(inked.center().x(), line.left + line.width / 2, line.width / 4);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, TextPainterAlignTest,
    ::testing::Values(AlignCase{"ltrStart", TextDirection::ltr, TextAlign::start, AlignCase::left},
                      AlignCase{"ltrEnd", TextDirection::ltr, TextAlign::end, AlignCase::right},
                      AlignCase{"rtlStart", TextDirection::rtl, TextAlign::start, AlignCase::right},
                      AlignCase{"rtlEnd", TextDirection::rtl, TextAlign::end, AlignCase::left},
                      AlignCase{"rtlLeft", TextDirection::rtl, TextAlign::left, AlignCase::left},
                      AlignCase{"ltrRight", TextDirection::ltr, TextAlign::right, AlignCase::right},
                      AlignCase{"rtlCenter", TextDirection::rtl, TextAlign::center, AlignCase::center}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextPainterTest, MixedBidiTextRunsInBothDirections) {
  // "Server " + an Arabic word + " 42": the Arabic part reads right to left inside a
  // left-to-right line.
  const std::string text = "Server \u0627\u0644\u062e\u0627\u062f\u0645 42";
  TextPainter painter = painterFor(text, raleway(16));
  painter.layout();
  ASSERT_EQ(painter.computeLineMetrics().size(), 1u);
  const auto latin = painter.getBoxesForSelection(0, 6);
  const auto arabic = painter.getBoxesForSelection(7, 13);
  ASSERT_EQ(latin.size(), 1u);
  ASSERT_EQ(arabic.size(), 1u);
  EXPECT_EQ(latin[0].direction, TextDirection::ltr);
  EXPECT_EQ(arabic[0].direction, TextDirection::rtl);
  EXPECT_LT(latin[0].rect.right, arabic[0].rect.left + 1e-6);
  // Inside the Arabic word the caret moves leftwards as the offset grows.
  const double afterFirst = painter.getOffsetForCaret({8}, Rect()).dx;
  const double beforeLast = painter.getOffsetForCaret({12}, Rect()).dx;
  EXPECT_GT(afterFirst, beforeLast);
}

TEST_F(TextPainterTest, ArabicShapesWithTheNotoFallback) {
  const bool haveNoto = std::find(registry->fallbackFamilies().begin(), registry->fallbackFamilies().end(),
                                  "Noto Sans Arabic") != registry->fallbackFamilies().end();
  KORVEL_REQUIRE_FONT(haveNoto, "Noto Sans Arabic (fonts-noto-core)");
  // One letter beh alone, and three in a row (initial, medial and final forms).
  TextPainter alone = painterFor("\u0628", raleway(20), TextDirection::rtl);
  TextPainter joined = painterFor("\u0628\u0628\u0628", raleway(20), TextDirection::rtl);
  alone.layout();
  joined.layout();
  EXPECT_GT(joined.width(), 0);

  auto glyphIds = [](const TextPainter& p, QString* family) {
    QList<quint32> ids;
    for (const QGlyphRun& run : p.glyphRuns()) {
      ids += run.glyphIndexes();
      *family = run.rawFont().familyName();
    }
    return ids;
  };
  QString aloneFamily, joinedFamily;
  const QList<quint32> isolated = glyphIds(alone, &aloneFamily);
  const QList<quint32> forms = glyphIds(joined, &joinedFamily);
  EXPECT_EQ(joinedFamily, "Noto Sans Arabic");
  ASSERT_EQ(forms.size(), 3);
  EXPECT_FALSE(forms.contains(0)) << "a missing-glyph box";
  // Shaping picked joining forms: none of them is the isolated letter.
  ASSERT_EQ(isolated.size(), 1);
  EXPECT_FALSE(forms.contains(isolated[0]));
}

TEST_F(TextPainterTest, FallbackFamiliesCoverOtherScripts) {
  struct Case {
    const char* text;
    const char* family;  // the family that should draw it
  };
  const Case cases[] = {
      {"\u0645\u0631\u062d\u0628\u0627", "Noto Sans Arabic"},
      {"\u4f60\u597d", "Noto Sans CJK SC"},
      {"\u3053\u3093\u306b\u3061\u306f", "Noto Sans CJK SC"},  // kana: the CJK family holds it too
  };
  for (const Case& c : cases) {
    const auto& fallbacks = registry->fallbackFamilies();
    KORVEL_REQUIRE_FONT(std::find(fallbacks.begin(), fallbacks.end(), c.family) != fallbacks.end(), c.family);
    TextPainter painter = painterFor(c.text, raleway(18));
    painter.layout();
    const auto runs = painter.glyphRuns();
    ASSERT_EQ(runs.size(), 1) << c.text;
    EXPECT_EQ(runs[0].rawFont().familyName(), c.family);
    EXPECT_FALSE(runs[0].glyphIndexes().contains(0)) << c.text;
  }
}

TEST_F(TextPainterTest, RalewayIsUsedAtTheRequestedWeight) {
  KORVEL_REQUIRE_RALEWAY();
  for (FontWeight weight : {FontWeight::normal, FontWeight::bold}) {
    TextPainter painter = painterFor("Raleway", raleway(18, weight));
    painter.layout();
    const auto runs = painter.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs[0].rawFont().familyName(), "Raleway");
    EXPECT_EQ(runs[0].rawFont().weight(), int(weight));
    EXPECT_FALSE(runs[0].glyphIndexes().contains(0));
  }
}

TEST_F(TextPainterTest, LineHeightMultiplierSetsTheLineBox) {
  TextStyle style = raleway(20);
  style.height = 1.0;
  TextPainter painter = painterFor("Aq", style);
  painter.layout();
  EXPECT_EQ(painter.height(), 20);
  const LineMetrics line = painter.computeLineMetrics().at(0);
  EXPECT_NEAR(line.ascent + line.descent, 20, 1e-9);
  EXPECT_GT(line.ascent, line.descent);

  style.height = 2.0;
  TextPainter tall = painterFor("Aq\nAq", style);
  tall.layout();
  EXPECT_EQ(tall.height(), 80);
  EXPECT_NEAR(tall.computeLineMetrics().at(1).baseline - tall.computeLineMetrics().at(0).baseline, 40, 1e-9);
}

TEST_F(TextPainterTest, StrutSetsAMinimumOrForcedLineHeight) {
  TextPainter painter = painterFor("small", raleway(10));
  painter.setStrutStyle(StrutStyle{.fontSize = 20, .height = 1.5});
  painter.layout();
  EXPECT_EQ(painter.height(), 30);

  TextPainter forced = painterFor("big", raleway(40));
  forced.setStrutStyle(StrutStyle{.fontSize = 10, .height = 1.0, .forceStrutHeight = true});
  forced.layout();
  EXPECT_EQ(forced.height(), 10);
}

TEST_F(TextPainterTest, CaretAndHitTestingAgree) {
  const std::string text = "Hello world, again";
  TextPainter painter = painterFor(text, raleway(16));
  painter.layout(0, 90);
  ASSERT_GT(painter.computeLineMetrics().size(), 1u);
  double previousX = -1;
  for (int i = 0; i <= int(text.size()); ++i) {
    const Offset caret = painter.getOffsetForCaret({i}, Rect());
    const TextPosition hit = painter.getPositionForOffset(caret + Offset(0.1, 2));
    EXPECT_EQ(hit.offset, i) << "at " << i;
    if (caret.dy == 0) {
      EXPECT_GE(caret.dx, previousX);
      previousX = caret.dx;
    }
  }
  // Far beyond the text, the position is its end.
  EXPECT_EQ(painter.getPositionForOffset({1000, 1000}).offset, int(text.size()));
  EXPECT_GT(painter.getFullHeightForCaret({0}), 0);
}

TEST_F(TextPainterTest, EmptyTextHasOneLineOfPreferredHeight) {
  TextPainter painter = painterFor("", raleway(16));
  painter.layout();
  EXPECT_EQ(painter.width(), 0);
  EXPECT_NEAR(painter.height(), std::ceil(painter.preferredLineHeight() - 1e-4), 1e-9);
  EXPECT_GT(painter.height(), 0);
  EXPECT_EQ(painter.getPositionForOffset({10, 10}).offset, 0);
}

TEST_F(TextPainterTest, RichTextRunsKeepTheirStyles) {
  TextSpan span{.text = "Plan: ",
                .style = raleway(14),
                .children = {TextSpan{.text = "Premium", .style = TextStyle{.fontSize = 28}}}};
  TextPainter rich(span);
  rich.setFontRegistry(registry);
  rich.layout();
  TextPainter plain = painterFor("Plan: Premium", raleway(14));
  plain.layout();
  EXPECT_GT(rich.width(), plain.width());
  EXPECT_GT(rich.height(), plain.height());
  // The child inherits the family of its parent.
  if (text_testing::ralewayInstalled()) {
    for (const QGlyphRun& run : rich.glyphRuns()) EXPECT_EQ(run.rawFont().familyName(), "Raleway");
  }
}

TEST_F(TextPainterTest, JustifyStretchesAllButTheLastLine) {
  const std::string text = "one two three four five six seven eight nine ten";
  TextPainter justified = painterFor(text, raleway(14));
  justified.setTextAlign(TextAlign::justify);
  justified.layout(0, 120);
  TextPainter left = painterFor(text, raleway(14));
  left.layout(0, 120);
  const auto lines = justified.computeLineMetrics();
  ASSERT_GT(lines.size(), 2u);
  ASSERT_EQ(lines.size(), left.computeLineMetrics().size());
  EXPECT_EQ(justified.width(), 120);
  // The origin of the rightmost glyph on a line.
  auto lastGlyphX = [](const TextPainter& p, const LineMetrics& line) {
    double x = -1;
    for (const QGlyphRun& run : p.glyphRuns()) {
      for (const QPointF& at : run.positions()) {
        if (std::abs(at.y() - line.baseline) < 0.5) x = std::max(x, at.x());
      }
    }
    return x;
  };
  EXPECT_GT(lastGlyphX(justified, lines[0]), lastGlyphX(left, lines[0]) + 1);
  EXPECT_NEAR(lastGlyphX(justified, lines.back()), lastGlyphX(left, lines.back()), 1e-6);

  // A right-to-left line that is not stretched starts at the right of the painter's width.
  TextPainter rtl = painterFor("\u0645\u0631\u062d\u0628\u0627", raleway(16), TextDirection::rtl);
  rtl.setTextAlign(TextAlign::justify);
  rtl.layout(0, 300);
  QRectF inked;
  for (const QGlyphRun& run : rtl.glyphRuns()) inked |= run.boundingRect();
  EXPECT_LE(inked.right(), rtl.width() + 1);
  EXPECT_GT(inked.right(), rtl.width() - 3);
}

TEST(TextScaleToFit, ShrinksOnlyWhatDoesNotFit) {
  struct Case {
    Size natural;
    Size box;
    double scale;
  };
  const Case cases[] = {
      {{100, 20}, {200, 40}, 1.0},   // fits: never grows
      {{200, 20}, {100, 40}, 0.5},   // too wide
      {{100, 40}, {200, 10}, 0.25},  // too tall
      {{400, 80}, {100, 40}, 0.25},  // both: the tighter side wins
      {{0, 0}, {10, 10}, 1.0},
      {{50, 10}, {0, 10}, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(scaleDownToFit(c.natural, c.box), c.scale) << c.natural << c.box;
}

TEST_F(TextPainterTest, FitTextScaleMakesALabelFitItsButton) {
  TextPainter painter = painterFor("CONNECT TO THE NEAREST LOCATION", raleway(16, FontWeight::bold));
  const double scale = fitTextScale(painter, Size(120, 56));
  ASSERT_LT(scale, 1.0);
  EXPECT_LE(painter.width() * scale, 120 + 1e-9);
  TextPainter scaled = painterFor("CONNECT TO THE NEAREST LOCATION", raleway(16, FontWeight::bold));
  scaled.setTextScaleFactor(scale);
  scaled.layout();
  EXPECT_LE(scaled.width(), 121);  // font sizes scaled by the factor fit too, up to rounding
}

}  // namespace
}  // namespace korvel::toolkit::ui
