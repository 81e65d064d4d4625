#include "platform/toolkit/ui/painting/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

QImage imageWithSquare(int size, int squareFrom, int squareTo, QRgb color) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = squareFrom; y < squareTo; ++y)
    for (int x = squareFrom; x < squareTo; ++x) image.setPixel(x, y, color);
  return image;
}

double totalAlpha(const QImage& image) {
  double sum = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
  return sum;
}

// Small sigmas use the exact kernel, large ones the box passes: both must behave alike.
class GaussianBlurTest : public ::testing::TestWithParam<double> {};

TEST_P(GaussianBlurTest, SpreadsAndKeepsTotalIntensity) {
  const double sigma = GetParam();
  QImage image = imageWithSquare(240, 110, 130, qPremultiply(qRgba(255, 0, 0, 255)));
  const double before = totalAlpha(image);
  gaussianBlur(image, sigma, sigma);
  EXPECT_NEAR(totalAlpha(image), before, before * 0.01);
  EXPECT_GT(qAlpha(image.pixel(int(110 - sigma), 120)), 0) << "spreads out by about sigma";
  EXPECT_LT(qAlpha(image.pixel(110, 120)), 255);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  // Premultiplied colour stays consistent: red never exceeds alpha, no green appears.
  for (int x = 0; x < 240; ++x) {
    const QRgb p = image.pixel(x, 120);
    EXPECT_LE(qRed(p), qAlpha(p));
    EXPECT_EQ(qGreen(p), 0);
  }
}

TEST_P(GaussianBlurTest, MatchesTheGaussianProfileAcrossAnEdge) {
  const double sigma = GetParam();
  // A half-plane edge (opaque from x = 100) blurred by a Gaussian follows the normal CDF of
  // the distance from the pixel's centre to the edge.
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  for (int y = 0; y < 40; ++y)
    for (int x = 100; x < 200; ++x) image.setPixel(x, y, qRgba(255, 255, 255, 255));
  gaussianBlur(image, sigma, 0, BlurEdge::clamp);
  for (int x = 100 - 3 * int(sigma); x < 100 + 3 * int(sigma); ++x) {
    const double expected = 0.5 * std::erfc(-(x + 0.5 - 100) / (sigma * std::numbers::sqrt2));
    EXPECT_NEAR(qAlpha(image.pixel(x, 20)) / 255.0, expected, 0.04) << "x " << x;
  }
  EXPECT_EQ(qAlpha(image.pixel(199, 20)), 255) << "clamped edge stays opaque";
}

INSTANTIATE_TEST_SUITE_P(Sigmas, GaussianBlurTest, ::testing::Values(1.2, 3.0, 8.0, 24.0));

TEST(GaussianBlurEdgeTest, TransparentEdgeFadesButClampKeepsBorder) {
  QImage fade(20, 20, QImage::Format_ARGB32_Premultiplied);
  fade.fill(qRgba(0, 0, 255, 255));
  QImage clamp = fade;
  gaussianBlur(fade, 3, 3, BlurEdge::transparent);
  gaussianBlur(clamp, 3, 3, BlurEdge::clamp);
  EXPECT_LT(qAlpha(fade.pixel(0, 0)), 128);
  EXPECT_EQ(clamp.pixel(0, 0), qRgba(0, 0, 255, 255));
  EXPECT_EQ(convertRadiusToSigma(10), 10 * 0.57735 + 0.5);
  EXPECT_EQ(convertRadiusToSigma(0), 0);
}

}  // namespace
}  // namespace korvel::toolkit::ui
