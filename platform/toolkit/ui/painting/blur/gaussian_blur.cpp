#include "platform/toolkit/ui/painting/blur/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/toolkit/ui/painting/blur/blur_passes.h"
#include "platform/toolkit/ui/painting/blur/blur_planes.h"

namespace korvel::toolkit::ui {
namespace {

using detail::BlurPlanes;

// A sigma (in pixels) from here on blurs a copy scaled down so that the blur left to do
// there is about kScaledSigma: a Gaussian that wide passes nothing near the copy's pixel
// pitch, so nothing is lost, and bilinear scaling back up is smooth to well under a level.
constexpr double kScaleDownFrom = 6.0;
constexpr double kScaledSigma = 3.5;
constexpr int kMaxFactor = 8;
// Below this sigma three boxes are too coarse: an exact kernel is used.
constexpr double kBoxesFrom = 2.0;

double scaledSigma(double sigma, int factor, int length);
std::array<int, 3> boxRadii(double sigma);

// How far the three boxes for `sigma` miss its variance, relatively (their widths are whole
// pixels, which at a few pixels is a coarse step).
double boxMismatch(double sigma) {
  double variance = 0;
  for (int r : boxRadii(sigma)) variance += ((2.0 * r + 1) * (2.0 * r + 1) - 1) / 12;
  return std::abs(variance - sigma * sigma) / (sigma * sigma);
}

int scaleFactor(double sigma, int length) {
  if (sigma < kScaleDownFrom) return 1;
  // Keep a few pixels along the axis, or the scaled copy loses the image's shape.
  const int largest = std::clamp(length / 4, 1, kMaxFactor);
  // Of the two factors around the aim, the one whose boxes come closer to the Gaussian.
  const int lower = std::clamp(int(sigma / kScaledSigma), 1, largest);
  const int upper = std::min(lower + 1, largest);
  const double lowerMiss = boxMismatch(scaledSigma(sigma, lower, length / lower));
  const double upperMiss = boxMismatch(scaledSigma(sigma, upper, length / upper));
  return upperMiss <= lowerMiss ? upper : lower;
}

// What is left to blur on the copy scaled down by `factor`: gathering blocks and scaling
// back up blur a little themselves (tents of variance about f^2 / 6 pixels^2 each), which the
// copy's blur leaves out.
double scaledSigma(double sigma, int factor, int length) {
  if (sigma <= 0) return 0;
  double variance = sigma * sigma;
  if (factor > 1) {
    const double f2 = double(factor) * factor;
    variance = std::max(variance - f2 / 3, variance / 4);
  }
  // Beyond a few times the line's length a wider blur changes nothing visible.
  return std::min(std::sqrt(variance) / factor, 4.0 * length + 1);
}

// The radii of three boxes whose succession has the variance of a Gaussian of sigma
// (widths w in {lower, lower + 2}, variance (w^2 - 1) / 12 each).
std::array<int, 3> boxRadii(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
  const int count = int(std::lround(m));
  std::array<int, 3> radii{};
  for (int i = 0; i < 3; ++i) radii[std::size_t(i)] = ((i < count ? lower : upper) - 1) / 2;
  return radii;
}

std::vector<float> gaussianKernel(double sigma) {
  const int r = std::max(1, blurExtent(sigma));
  std::vector<double> k(std::size_t(2 * r + 1));
  double total = 0;
  for (int i = -r; i <= r; ++i) total += k[std::size_t(i + r)] = std::exp(-(i * i) / (2 * sigma * sigma));
  std::vector<float> weights;
  weights.reserve(k.size());
  for (double w : k) weights.push_back(float(w / total));
  return weights;
}

void blurRows(BlurPlanes& planes, double sigma, BlurEdge edge) {
  if (sigma <= 0) return;
  if (sigma < kBoxesFrom) {
    detail::kernelBlurRows(planes, gaussianKernel(sigma), edge);
    return;
  }
  const std::array<int, 3> radii = boxRadii(sigma);
  detail::boxBlurRows(planes, radii, edge);
}

void blurColumns(BlurPlanes& planes, double sigma, BlurEdge edge) {
  if (sigma <= 0) return;
  if (sigma < kBoxesFrom) {
    detail::kernelBlurColumns(planes, gaussianKernel(sigma), edge);
    return;
  }
  const std::array<int, 3> radii = boxRadii(sigma);
  detail::boxBlurColumns(planes, radii, edge);
}

}  // namespace

int blurExtent(double sigma) { return sigma > 0 ? int(std::ceil(3.0 * sigma)) : 0; }

void gaussianBlur(QImage& image, double sigmaX, double sigmaY, BlurEdge edge) {
  if (image.isNull() || (sigmaX <= 0 && sigmaY <= 0)) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  detail::ScaleDown scale{.factorX = scaleFactor(sigmaX, image.width()),
                          .factorY = scaleFactor(sigmaY, image.height())};
  // A block of what lies past the edge on either side, so that scaling back up
  // interpolates towards it instead of holding the border block's value.
  scale.marginX = scale.factorX > 1 ? 1 : 0;
  scale.marginY = scale.factorY > 1 ? 1 : 0;
  // Kept between calls: a backdrop blur runs every frame on images of the same size.
  thread_local BlurPlanes planes;
  detail::loadScaledDown(image, scale, edge, planes);
  blurRows(planes, scaledSigma(sigmaX, scale.factorX, planes.width), edge);
  blurColumns(planes, scaledSigma(sigmaY, scale.factorY, planes.height), edge);
  detail::storeScaledUp(planes, scale, image);
}

}  // namespace korvel::toolkit::ui
