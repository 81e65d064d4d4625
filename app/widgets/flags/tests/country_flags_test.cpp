/*
 * Checks the country code table, the lookup from a code to its flag, and the drawing of flags down
 * to single pixels. Tests that need the real artwork open with KORVEL_REQUIRE_FLAG_SET, which ends
 * the test before a flag file is read; the others use inline bytes or look only at sizes and keys.
 * Most drawing tests pass file bytes from readFlag straight to renderFlag, while the last ones go
 * through FlagImage and an asset bundle, as the app's image pipeline does.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>

#include "app/widgets/flags/country_codes.h"
#include "app/widgets/flags/flag_image.h"
#include "app/widgets/flags/tests/flag_set.h"
#include "platform/toolkit/ui/painting/images/asset_bundle.h"
#include "platform/toolkit/ui/painting/images/image_provider.h"

namespace korvel::app {
namespace {

namespace fs = std::filesystem;
namespace ui = toolkit::ui;

using flag_testing::appFolder;


// Gives empty bytes when the file cannot be opened. The test over all countries turns that into a
// message naming the code; elsewhere renderFlag refuses the empty bytes with ImageDecodeError.
QByteArray readFlag(const std::string& code) {
  QFile file(QString::fromStdString((appFolder() / flagAssetName(code)).string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Colours told apart at a coarse grain, so antialiased edges do not count as colours.
std::set<QRgb> coarseColours(const QImage& image) {
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The mask keeps the top two bits of a channel, so each has four levels: gold (FF, CE, 00)
      // becomes (C0, C0, 00) and red (DD, 00, 00) becomes (C0, 00, 00), which still count as two
      // colours.
      colours.insert(qRgba(qRed(p) & 0xC0, qGreen(p) & 0xC0, qBlue(p) & 0xC0, qAlpha(p) & 0xC0));
    }
  }
  return colours;
}

// The tolerance is inclusive and applies to each colour channel by itself: an expected red of 221
// accepts 181 to 255 at the default 40. Alpha has no tolerance, so a partly transparent pixel
// never matches.
bool near(QRgb pixel, QRgb expected, int tolerance = 40) {
  return std::abs(qRed(pixel) - qRed(expected)) <= tolerance && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance &&
         std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance && qAlpha(pixel) == 255;
}

TEST(CountryCodesTest, TheTableHoldsEveryAssignedCodeOnce) {
  const auto codes = isoCountryCodes();
  ASSERT_EQ(codes.size(), 249u);
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
  // A sorted range may still hold equal neighbours, so the order check alone would let a duplicate
  // pass; the set's size rules that out.
  EXPECT_EQ(std::set<std::string_view>(codes.begin(), codes.end()).size(), 249u);
  for (const std::string_view code : codes) {
    // This must stop the test on a wrong length, because the next check indexes both characters.
    ASSERT_EQ(code.size(), 2u) << code;
    EXPECT_TRUE(code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z') << code;
  }
}

// One lookup: the code as a caller sends it and the code expected back, with nullopt for a code
// that names no country.
struct CodeCase {
  std::string code;
  std::optional<std::string> flag;
};

class FlagCountryCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FlagCountryCodeTest, NamesTheCountryWhoseFlagIsDrawn) {
  EXPECT_EQ(flagCountryCode(GetParam().code), GetParam().flag) << GetParam().code;
}

// The last cases show that length alone does not decide: "d/" has two characters but is no code,
// and the accented case is three bytes in UTF-8 though it reads as two letters. The result is
// joined into a file path by flagAssetName, so path characters have to be refused here.
INSTANTIATE_TEST_SUITE_P(
    Codes, FlagCountryCodeTest,
    ::testing::Values(CodeCase{"de", "de"}, CodeCase{"DE", "de"}, CodeCase{"Nl", "nl"}, CodeCase{"zw", "zw"},
                      CodeCase{"ad", "ad"}, CodeCase{"uk", "gb"}, CodeCase{"UK", "gb"},
                      // Codes of no country: unassigned, user-assigned, a union, other lengths.
                      CodeCase{"zz", std::nullopt}, CodeCase{"xx", std::nullopt}, CodeCase{"xk", std::nullopt},
                      CodeCase{"eu", std::nullopt}, CodeCase{"un", std::nullopt}, CodeCase{"deu", std::nullopt},
                      CodeCase{"d", std::nullopt}, CodeCase{"", std::nullopt}, CodeCase{"d\xC3\xA9", std::nullopt},
                      CodeCase{"../", std::nullopt}, CodeCase{"d/", std::nullopt}));

TEST(FlagImageTest, EveryCountryHasAFlagThatDraws) {
  KORVEL_REQUIRE_FLAG_SET();
  int singleColour = 0;
  std::set<QByteArray> distinct;
  for (const std::string_view view : isoCountryCodes()) {
    const std::string code(view);
    // Each table entry has to map to itself; a lookup that redirected one would make the flag
    // checked here differ from the one shown for that code.
    ASSERT_EQ(flagCountryCode(code), code);
    const QByteArray svg = readFlag(code);
    ASSERT_FALSE(svg.isEmpty()) << "no flag file for " << code;
    const QImage image = renderFlag(svg, 32, code);
    ASSERT_EQ(image.size(), QSize(32, 32)) << code;
    // The flags fill the whole square, seams between bands included: no pixel lets the disc
    // beneath show through.
    int seeThrough = 0;
    // At side 32 the flag is first drawn at 128 by 128, and openShape accepts up to 163 open
    // pixels of those 16384 as a filled square. Such a flag is not redrawn on white, so a final
    // pixel that lies wholly in a gap would stay transparent and be counted here.
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) seeThrough += qAlpha(image.pixel(x, y)) < 255 ? 1 : 0;
    }
    EXPECT_EQ(seeThrough, 0) << code;
    if (coarseColours(image).size() < 2) ++singleColour;
    // The bytes are copied, so they outlive the image. Every image has the same size and pixel
    // format, which makes equal bytes mean equal pictures.
    distinct.insert(QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes()));
  }
  // Every national flag has at least two colours.
  EXPECT_EQ(singleColour, 0);
  // Territories that fly their state's flag share it (Norway's, France's, the United
  // States'), every other country looks its own.
  EXPECT_GT(distinct.size(), 225u);
}

TEST(FlagImageTest, FlagsAreDrawnTheRightWayUp) {
  KORVEL_REQUIRE_FLAG_SET();
  // Germany: black, red, gold from the top.
  const QImage de = renderFlag(readFlag("de"), 60, "de");
  // At side 60 each band is 20 rows high, so rows 8, 30 and 52 lie well inside the three bands,
  // away from blended edges.
  EXPECT_TRUE(near(de.pixel(30, 8), qRgb(0, 0, 0))) << std::hex << de.pixel(30, 8);
  EXPECT_TRUE(near(de.pixel(30, 30), qRgb(0xDD, 0, 0))) << std::hex << de.pixel(30, 30);
  EXPECT_TRUE(near(de.pixel(30, 52), qRgb(0xFF, 0xCE, 0))) << std::hex << de.pixel(30, 52);
  // Japan: a red disc on white.
  const QImage jp = renderFlag(readFlag("jp"), 60, "jp");
  EXPECT_TRUE(near(jp.pixel(30, 30), qRgb(0xBC, 0, 0x2D))) << std::hex << jp.pixel(30, 30);
  EXPECT_TRUE(near(jp.pixel(2, 2), qRgb(0xFF, 0xFF, 0xFF))) << std::hex << jp.pixel(2, 2);
  // Ukraine: blue over yellow.
  const QImage ua = renderFlag(readFlag("ua"), 60, "ua");
  // Only the stronger channel is compared, so the test checks the order of the bands without
  // fixing their shades.
  EXPECT_GT(qBlue(ua.pixel(30, 10)), qRed(ua.pixel(30, 10)));
  EXPECT_GT(qRed(ua.pixel(30, 50)), qBlue(ua.pixel(30, 50)));
}

TEST(FlagImageTest, AFlagThatIsNoRectangleLiesWhollyInsideTheCircle) {
  KORVEL_REQUIRE_FLAG_SET();
  const int side = 64;
  const QImage np = renderFlag(readFlag("np"), side, "np");
  int coloured = 0;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const QRgb p = np.pixel(x, y);
      // Opaque everywhere because openShape finds the gaps and the flag is drawn again on a white
      // ground.
      ASSERT_EQ(qAlpha(p), 255) << x << "," << y;
      const bool white = qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235;
      if (!white) ++coloured;
      // Outside the round frame only the white ground shows.
      const double dx = x + 0.5 - side / 2.0, dy = y + 0.5 - side / 2.0;
      // The distance is taken from the pixel's centre, with one pixel of slack: 31 for side 64.
      // The fitted shape is at most 0.68 * 64 = 43.5 pixels on its longer side, so even a corner
      // of its bounds lies about 30.8 from the middle and stays within that limit.
      if (std::sqrt(dx * dx + dy * dy) > side / 2.0 - 1) {
        EXPECT_TRUE(white) << x << "," << y << std::hex << " " << p;
      }
    }
  }
  // Still a flag of a fair size, not a speck.
  EXPECT_GT(coloured, side * side / 5);
  // A flag that fills its square is drawn as it is: the top-left pixel is the flag's own.
  const QImage de = renderFlag(readFlag("de"), side, "de");
  // Black in the very corner shows that this flag was not shrunk onto the white ground.
  EXPECT_TRUE(near(de.pixel(0, 0), qRgb(0, 0, 0)));
}

TEST(FlagImageTest, BytesThatAreNoFlagAreRefused) {
  EXPECT_THROW(renderFlag(QByteArray("\x89PNG not an svg"), 32, "x"), ui::ImageDecodeError);
  EXPECT_THROW(renderFlag(QByteArray(), 32, "x"), ui::ImageDecodeError);
  // Well-formed apart from its length, so the size limit is what refuses it; the two inputs above
  // are small and fail as unreadable SVG instead.
  QByteArray huge("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1 1\">");
  huge.append(QByteArray(kMaxFlagFileBytes, ' '));
  huge.append("</svg>");
  EXPECT_THROW(renderFlag(huge, 32, "x"), ui::ImageDecodeError);
}

TEST(FlagImageTest, TheDrawnSideIsClamped) {
  const QByteArray svg(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><rect width=\"2\" height=\"1\" fill=\"#f00\"/>"
      "<rect y=\"1\" width=\"2\" height=\"1\" fill=\"#00f\"/></svg>");
  // A side of 0 is raised to 1 and 100000 is lowered to 1024 before any image is allocated.
  EXPECT_EQ(renderFlag(svg, 0, "t").size(), QSize(1, 1));
  EXPECT_EQ(renderFlag(svg, 100000, "t").size(), QSize(kMaxFlagPixels, kMaxFlagPixels));
  const QImage image = renderFlag(svg, 10, "t");
  // At side 10 the two halves meet between rows 4 and 5, so rows 1 and 8 hold pure colour and can
  // be compared exactly.
  EXPECT_EQ(image.pixel(5, 1), qRgb(0xFF, 0, 0));
  EXPECT_EQ(image.pixel(5, 8), qRgb(0, 0, 0xFF));
}

TEST(FlagImageTest, DrawnAtTheShownPixelSize) {
  auto bundle = std::make_shared<const ui::AssetBundle>(appFolder());
  // Only pixel sizes, scales and keys are read, none of which loads the file, so this runs without
  // the flag set.
  const FlagImage one(bundle, "de", 28, 1.0);
  const FlagImage two(bundle, "de", 28, 2.0);
  const FlagImage odd(bundle, "de", 18, 1.25);
  EXPECT_EQ(one.pixels(), 28);
  EXPECT_EQ(two.pixels(), 56);
  EXPECT_DOUBLE_EQ(two.scale(), 2.0);
  EXPECT_EQ(odd.pixels(), 23);  // 22.5 rounded up, so the flag is never blurred by growing
  // The scale is 23 / 18, not the ratio 1.25 passed in. Dividing by it gives back exactly the 18
  // asked for, despite the rounding up.
  EXPECT_DOUBLE_EQ(odd.pixels() / odd.scale(), 18.0);
  // Each size and country is its own image in the cache.
  EXPECT_NE(one.key(), two.key());
  EXPECT_NE(one.key(), FlagImage(bundle, "fr", 28, 1.0).key());
  EXPECT_EQ(one.key(), FlagImage(bundle, "de", 28, 1.0).key());
}

TEST(FlagImageTest, LoadsThroughTheImagePipelinesDecoder) {
  KORVEL_REQUIRE_FLAG_SET();
  const FlagImage flag(std::make_shared<const ui::AssetBundle>(appFolder()), "fr", 20, 2.0);
  // Covers the whole path: the SVG is drawn at ceil(20 * 2.0) = 40 pixels, encoded as PNG by
  // loadBytes and decoded again. The columns sampled below, 5, 20 and 35, fall one in each
  // vertical band.
  const ui::ImageInfo info = ui::decodeImage(flag.loadBytes(), flag.scale(), "fr");
  EXPECT_EQ(info.image.size(), QSize(40, 40));
  EXPECT_DOUBLE_EQ(info.scale, 2.0);
  // France: blue, white, red from the left.
  EXPECT_TRUE(near(info.image.pixel(5, 20), qRgb(0, 0x23, 0x95), 60)) << std::hex << info.image.pixel(5, 20);
  EXPECT_TRUE(near(info.image.pixel(20, 20), qRgb(0xFF, 0xFF, 0xFF)));
  EXPECT_TRUE(near(info.image.pixel(35, 20), qRgb(0xED, 0x29, 0x39), 60)) << std::hex << info.image.pixel(35, 20);
}

TEST(FlagImageTest, AMissingFlagFileFailsTheLoad) {
  const fs::path empty = fs::temp_directory_path() / "korvel-flags-empty";
  fs::create_directories(empty);
  // The bundle's root holds no flags, so the error comes from loading the asset, before renderFlag
  // sees any bytes. That is why it is an AssetLoadError and not an ImageDecodeError.
  const FlagImage flag(std::make_shared<const ui::AssetBundle>(empty), "de", 20, 1.0);
  EXPECT_THROW(flag.loadBytes(), ui::AssetLoadError);
}

}  // namespace
}  // namespace korvel::app
