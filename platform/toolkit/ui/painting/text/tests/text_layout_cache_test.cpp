// The text layout cache: a painter laying out what another already laid out gets that
// layout; every part of the key tells layouts apart; the bound holds; a change of fonts
// drops what was kept.

#include "platform/toolkit/ui/painting/text/text_layout_cache.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QLocale>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"

namespace korvel::toolkit::ui {
namespace {

// What a layout gives its readers, to tell two layouts apart.
struct Measures {
  Size size;
  std::string text;
  std::vector<double> lineWidths;
  std::vector<quint32> glyphs;
  std::vector<double> glyphX;
  bool exceeded = false;
  double minIntrinsic = 0;
  bool operator==(const Measures&) const = default;
};

Measures measuresOf(const TextPainter& painter) {
  Measures m{painter.size(), painter.layoutText(), {}, {}, {}, painter.didExceedMaxLines(), painter.minIntrinsicWidth()};
  for (const LineMetrics& line : painter.computeLineMetrics()) m.lineWidths.push_back(line.width);
  for (const QGlyphRun& run : painter.glyphRuns()) {
    for (quint32 g : run.glyphIndexes()) m.glyphs.push_back(g);
    for (const QPointF& p : run.positions()) m.glyphX.push_back(p.x());
  }
  return m;
}

// The settings a painter is made with; each case below changes one of them.
struct Settings {
  TextSpan text{.text = "Connect to the fastest server near you",
                .style = TextStyle{.color = Color(0xFF1B1F2A), .fontSize = 15}};
  TextAlign align = TextAlign::start;
  TextDirection direction = TextDirection::ltr;
  double scale = 1.0;
  std::optional<int> maxLines;
  std::optional<std::string> ellipsis;
  std::optional<StrutStyle> strut;
  TextWidthBasis widthBasis = TextWidthBasis::parent;
  std::shared_ptr<const FontRegistry> registry;
  std::vector<PlaceholderDimensions> placeholders;
  double minWidth = 0;
  double maxWidth = 120;
};

TextPainter laidOut(const Settings& s) {
  TextPainter painter(s.text, s.direction);
  painter.setTextAlign(s.align);
  painter.setTextScaleFactor(s.scale);
  painter.setMaxLines(s.maxLines);
  painter.setEllipsis(s.ellipsis);
  painter.setStrutStyle(s.strut);
  painter.setTextWidthBasis(s.widthBasis);
  painter.setFontRegistry(s.registry);
  painter.setPlaceholderDimensions(s.placeholders);
  painter.layout(s.minWidth, s.maxWidth);
  return painter;
}

class TextLayoutCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry = text_testing::testFontRegistry();
    base.registry = registry;
    cache().clear();
  }
  void TearDown() override {
    cache().setMaxEntries(TextLayoutCache::kDefaultMaxEntries);
    cache().clear();
  }
  static TextLayoutCache& cache() { return TextLayoutCache::forThisThread(); }

  std::shared_ptr<const FontRegistry> registry;
  Settings base;
};

TEST_F(TextLayoutCacheTest, ALayoutMadeAgainComesFromTheCacheAndIsTheSame) {
  const TextPainter first = laidOut(base);
  const auto misses = cache().misses();
  const auto hits = cache().hits();
  // A painter made anew for the next frame, as custom painters do.
  const TextPainter again = laidOut(base);
  EXPECT_EQ(cache().hits(), hits + 1);
  EXPECT_EQ(cache().misses(), misses);
  EXPECT_EQ(measuresOf(again), measuresOf(first));

  // The painter that got the kept layout lays out anew for another width, and back.
  TextPainter moved = laidOut(base);
  moved.layout(0, 300);
  Settings wide = base;
  wide.maxWidth = 300;
  cache().clear();
  EXPECT_EQ(measuresOf(moved), measuresOf(laidOut(wide)));
  moved.layout(0, 120);
  EXPECT_EQ(measuresOf(moved), measuresOf(first));
}

TEST_F(TextLayoutCacheTest, EveryPartOfTheKeyTellsLayoutsApart) {
  struct Case {
    std::string name;
    std::function<void(Settings&)> change;
  };
  const auto otherRegistry = [this] {
    FontRegistryConfig config;
    config.fontPaths.push_back(text_testing::ralewayDirectory());
    config.defaultFamily = "DejaVu Sans Mono";
    return std::make_shared<const FontRegistry>(config);
  }();
  const Case cases[] = {
      {"text", [](Settings& s) { s.text.text = "Connect to the slowest server near you"; }},
      {"colour", [](Settings& s) { s.text.style->color = Color(0xFFD32F2F); }},
      {"font size", [](Settings& s) { s.text.style->fontSize = 17; }},
      {"weight", [](Settings& s) { s.text.style->fontWeight = FontWeight::w700; }},
      {"child span", [](Settings& s) { s.text.children.push_back(TextSpan{.text = " now"}); }},
      {"alignment", [](Settings& s) { s.align = TextAlign::center; }},
      {"direction", [](Settings& s) { s.direction = TextDirection::rtl; }},
      {"text scale", [](Settings& s) { s.scale = 1.3; }},
      {"line limit", [](Settings& s) { s.maxLines = 1; }},
      {"ellipsis", [](Settings& s) { s.maxLines = 1; s.ellipsis = "…"; }},
      {"strut", [](Settings& s) { s.strut = StrutStyle{.fontSize = 30, .forceStrutHeight = true}; }},
      {"width basis", [](Settings& s) { s.widthBasis = TextWidthBasis::longestLine; }},
      {"font registry", [&](Settings& s) { s.registry = otherRegistry; }},
      {"inline box", [](Settings& s) {
         s.text.children.push_back(TextSpan{.placeholder = TextPlaceholder{}});
         s.placeholders = {PlaceholderDimensions{.size = Size{24, 24}}};
       }},
      {"inline box size", [](Settings& s) {
         s.text.children.push_back(TextSpan{.placeholder = TextPlaceholder{}});
         s.placeholders = {PlaceholderDimensions{.size = Size{40, 24}}};
       }},
      {"minimum width", [](Settings& s) { s.minWidth = 110; }},
      {"maximum width", [](Settings& s) { s.maxWidth = 80; }},
  };
  Settings withBox = base;
  withBox.text.children.push_back(TextSpan{.placeholder = TextPlaceholder{}});
  withBox.placeholders = {PlaceholderDimensions{.size = Size{24, 24}}};
  for (const Case& c : cases) {
    Settings changed = c.name == "inline box size" ? withBox : base;
    c.change(changed);
    cache().clear();
    const Measures alone = measuresOf(laidOut(changed));

    cache().clear();
    laidOut(c.name == "inline box size" ? withBox : base);
    const auto misses = cache().misses();
    const auto hits = cache().hits();
    const TextPainter after = laidOut(changed);
    EXPECT_EQ(cache().misses(), misses + 1) << c.name;
    EXPECT_EQ(cache().hits(), hits) << c.name;
    EXPECT_EQ(measuresOf(after), alone) << c.name;
  }

  // The locale: the same settings laid out under another default locale miss too.
  cache().clear();
  laidOut(base);
  const QLocale before;
  QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
  const auto misses = cache().misses();
  laidOut(base);
  EXPECT_EQ(cache().misses(), misses + 1);
  QLocale::setDefault(before);
}

TEST_F(TextLayoutCacheTest, KeepsAtMostItsBoundDroppingTheLeastRecentlyUsed) {
  cache().setMaxEntries(3);
  std::vector<Settings> setups(5, base);
  for (std::size_t i = 0; i < setups.size(); ++i) setups[i].text.text = "Location " + std::to_string(i + 1);
  for (const Settings& s : setups) laidOut(s);
  EXPECT_EQ(cache().size(), 3u);
  const auto misses = cache().misses();
  laidOut(setups[4]);
  laidOut(setups[2]);
  EXPECT_EQ(cache().misses(), misses);
  laidOut(setups[0]);  // dropped first
  EXPECT_EQ(cache().misses(), misses + 1);
  EXPECT_EQ(cache().size(), 3u);
}

TEST_F(TextLayoutCacheTest, AChangeOfFontsDropsEveryKeptLayout) {
  const std::vector<std::function<void()>> changes = {
      [] { TextLayoutCache::fontsChanged(); },
      // Installing a registry (the same one again, even) is a change of fonts.
      [] { FontRegistry::setCurrent(FontRegistry::current()); },
  };
  for (const auto& change : changes) {
    laidOut(base);
    ASSERT_GT(cache().size(), 0u);
    change();
    const auto misses = cache().misses();
    laidOut(base);
    EXPECT_EQ(cache().misses(), misses + 1);
    EXPECT_EQ(cache().size(), 1u);
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
