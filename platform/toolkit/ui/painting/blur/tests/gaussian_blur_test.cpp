#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <tuple>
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

// A straightforward Gaussian in doubles (kernel to 4 sigma, no approximation) that the fast
// blur is measured against: premultiplied channels, 4 per pixel.
std::vector<double> referenceBlur(const QImage& image, double sigmaX, double sigmaY, BlurEdge edge) {
  const int w = image.width();
  const int h = image.height();
  std::vector<double> v(std::size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = image.pixel(x, y);
      const double c[4] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p))};
      for (int k = 0; k < 4; ++k) v[(std::size_t(y) * w + x) * 4 + k] = c[k];
    }
  auto pass = [&](double sigma, bool horizontal) {
    if (sigma <= 0) return;
    const int r = int(std::ceil(4 * sigma));
    std::vector<double> kernel(std::size_t(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i) total += kernel[std::size_t(i + r)] = std::exp(-i * i / (2 * sigma * sigma));
    std::vector<double> out(v.size(), 0.0);
    const int n = horizontal ? w : h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int i = -r; i <= r; ++i) {
          int at = (horizontal ? x : y) + i;
          if (at < 0 || at >= n) {
            if (edge == BlurEdge::transparent) continue;
            at = std::clamp(at, 0, n - 1);
          }
          const std::size_t from = horizontal ? std::size_t(y) * w + at : std::size_t(at) * w + x;
          for (int k = 0; k < 4; ++k)
            out[(std::size_t(y) * w + x) * 4 + k] += kernel[std::size_t(i + r)] / total * v[from * 4 + k];
        }
    v = std::move(out);
  };
  pass(sigmaX, true);
  pass(sigmaY, false);
  return v;
}

// A busy backdrop: stripes of colour, a hard-edged opaque block, a translucent disc and a
// fully transparent corner, with a size no scale factor divides.
QImage busyImage(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      QRgb p = qRgba((x * 7) % 256, (y * 5) % 256, ((x / 9 + y / 13) % 2) * 255, 255);
      if (x > w / 2 && y < h / 3) p = qRgba(20, 30, 200, 255);
      const int dx = x - w / 3;
      const int dy = y - 2 * h / 3;
      if (dx * dx + dy * dy < 900) p = qPremultiply(qRgba(250, 120, 0, 128));
      if (x < 15 && y < 15) p = 0;
      image.setPixel(x, y, p);
    }
  return image;
}

struct BlurError {
  double meanAbs = 0;  // per channel, in levels
  double maxAbs = 0;
};

BlurError compare(const QImage& blurred, const std::vector<double>& reference) {
  BlurError e;
  const int w = blurred.width();
  for (int y = 0; y < blurred.height(); ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb p = blurred.pixel(x, y);
      const double c[4] = {double(qRed(p)), double(qGreen(p)), double(qBlue(p)), double(qAlpha(p))};
      for (int k = 0; k < 4; ++k) {
        const double d = std::abs(c[k] - reference[(std::size_t(y) * w + x) * 4 + k]);
        e.meanAbs += d;
        e.maxAbs = std::max(e.maxAbs, d);
      }
    }
  e.meanAbs /= double(blurred.width()) * blurred.height() * 4;
  return e;
}

// The fast blur (boxes, a scaled-down copy for wide sigmas) against the exact Gaussian, on
// a backdrop far busier than a screen: within a level and a half on average (0.6 %) and
// a few levels at worst, for either edge.
class BlurAccuracyTest : public ::testing::TestWithParam<std::tuple<double, double, BlurEdge>> {};

TEST_P(BlurAccuracyTest, StaysCloseToTheExactGaussian) {
  const auto [sigmaX, sigmaY, edge] = GetParam();
  const QImage source = busyImage(203, 157);
  QImage blurred = source;
  gaussianBlur(blurred, sigmaX, sigmaY, edge);
  const BlurError e = compare(blurred, referenceBlur(source, sigmaX, sigmaY, edge));
  EXPECT_LT(e.meanAbs, 1.5) << "sigma " << sigmaX << "," << sigmaY;
  EXPECT_LT(e.maxAbs, 10.0) << "sigma " << sigmaX << "," << sigmaY;
}

INSTANTIATE_TEST_SUITE_P(
    Sigmas, BlurAccuracyTest,
    ::testing::Values(std::tuple{1.2, 1.2, BlurEdge::transparent}, std::tuple{3.0, 3.0, BlurEdge::clamp},
                      std::tuple{7.4, 7.4, BlurEdge::transparent}, std::tuple{10.0, 10.0, BlurEdge::clamp},
                      std::tuple{14.8, 14.8, BlurEdge::transparent},
                      std::tuple{20.0, 20.0, BlurEdge::clamp}, std::tuple{20.0, 20.0, BlurEdge::transparent},
                      std::tuple{30.0, 4.0, BlurEdge::clamp}, std::tuple{0.0, 12.0, BlurEdge::clamp}));

// A scaled-down copy must not move anything: a small dot's centre of mass stays put, on
// sizes the scale factor does not divide.
TEST(GaussianBlurShiftTest, WideBlurKeepsTheCentreOfMass) {
  for (const double sigma : {10.0, 20.0}) {
    QImage image(161, 123, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 60; y < 64; ++y)
      for (int x = 70; x < 73; ++x) image.setPixel(x, y, qRgba(255, 255, 255, 255));
    gaussianBlur(image, sigma, sigma, BlurEdge::transparent);
    double mass = 0;
    double mx = 0;
    double my = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const double a = qAlpha(image.pixel(x, y));
        mass += a;
        mx += a * (x + 0.5);
        my += a * (y + 0.5);
      }
    EXPECT_NEAR(mx / mass, 71.5, 0.25) << "sigma " << sigma;
    EXPECT_NEAR(my / mass, 62.0, 0.25) << "sigma " << sigma;
  }
}

// With clamped edges an even backdrop stays exactly itself, borders included, however wide
// the blur (no darkening at the screen's edges).
TEST(GaussianBlurEdgeTest, ClampedUniformImageIsUnchanged) {
  for (const double sigma : {1.5, 5.0, 12.0, 40.0}) {
    QImage image(97, 61, QImage::Format_ARGB32_Premultiplied);
    image.fill(qRgba(40, 80, 120, 255));
    gaussianBlur(image, sigma, sigma, BlurEdge::clamp);
    for (const QPoint at : {QPoint(0, 0), QPoint(96, 60), QPoint(48, 30), QPoint(0, 60)})
      EXPECT_EQ(image.pixel(at), qRgba(40, 80, 120, 255)) << "sigma " << sigma << " at " << at.x() << "," << at.y();
  }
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
