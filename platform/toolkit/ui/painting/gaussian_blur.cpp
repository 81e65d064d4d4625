#include "platform/toolkit/ui/painting/gaussian_blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

// Sigmas from here on (in pixels) blur a downscaled copy.
constexpr double kDownscaleFrom = 10.0;

// The image as premultiplied channels in floats (4 per pixel), so that the passes of a blur
// do not round between them: faint wide tails would otherwise round away.
struct Planes {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  Planes(int w, int h) : width(w), height(h), values(std::size_t(w) * h * 4) {}

  explicit Planes(const QImage& image) : width(image.width()), height(image.height()), values(std::size_t(width) * height * 4) {
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      float* out = &values[std::size_t(y) * width * 4];
      for (int x = 0; x < width; ++x) {
        const QRgb p = row[x];
        out[x * 4 + 0] = float(qRed(p));
        out[x * 4 + 1] = float(qGreen(p));
        out[x * 4 + 2] = float(qBlue(p));
        out[x * 4 + 3] = float(qAlpha(p));
      }
    }
  }

  void storeInto(QImage& image) const {
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      const float* in = &values[std::size_t(y) * width * 4];
      for (int x = 0; x < width; ++x) {
        auto channel = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
        const int a = channel(in[x * 4 + 3]);
        // Premultiplied colour can never exceed its alpha.
        row[x] = qRgba(std::min(channel(in[x * 4 + 0]), a), std::min(channel(in[x * 4 + 1]), a),
                       std::min(channel(in[x * 4 + 2]), a), a);
      }
    }
  }
};

// The pixel at i of a line (4 floats), or what the edge mode puts there.
inline const float* sample(const std::vector<float>& line, int i, int n, BlurEdge edge) {
  static const float kZero[4] = {0, 0, 0, 0};
  if (i >= 0 && i < n) return &line[std::size_t(i) * 4];
  if (edge == BlurEdge::transparent) return kZero;
  return &line[std::size_t(std::clamp(i, 0, n - 1)) * 4];
}

// A box of width 2r+1, centred, by running sums.
void boxPass(const std::vector<float>& src, std::vector<float>& dst, int n, int r, BlurEdge edge) {
  const double width = 2 * r + 1;
  double sum[4] = {0, 0, 0, 0};
  // The first window, -r..r: the pixels inside the line, plus the repeated edge pixels a
  // clamped edge puts beyond it (counted, not visited: r may exceed the line).
  for (int i = std::max(-r, 0); i <= std::min(r, n - 1); ++i) {
    for (int c = 0; c < 4; ++c) sum[c] += src[std::size_t(i) * 4 + c];
  }
  if (edge == BlurEdge::clamp) {
    const double before = r;                        // indices -r..-1
    const double after = std::max(0, r - (n - 1));  // indices n..r
    for (int c = 0; c < 4; ++c) sum[c] += before * src[c] + after * src[std::size_t(n - 1) * 4 + c];
  }
  for (int i = 0; i < n; ++i) {
    for (int c = 0; c < 4; ++c) dst[std::size_t(i) * 4 + c] = float(sum[c] / width);
    const float* add = sample(src, i + r + 1, n, edge);
    const float* drop = sample(src, i - r, n, edge);
    for (int c = 0; c < 4; ++c) sum[c] += add[c] - drop[c];
  }
}

void kernelPass(const std::vector<float>& src, std::vector<float>& dst, int n, const std::vector<double>& kernel,
                BlurEdge edge) {
  const int r = int(kernel.size()) / 2;
  for (int i = 0; i < n; ++i) {
    double acc[4] = {0, 0, 0, 0};
    for (int k = -r; k <= r; ++k) {
      const float* p = sample(src, i + k, n, edge);
      const double w = kernel[k + r];
      for (int c = 0; c < 4; ++c) acc[c] += w * p[c];
    }
    for (int c = 0; c < 4; ++c) dst[std::size_t(i) * 4 + c] = float(acc[c]);
  }
}

// The widths of three boxes whose succession approximates a Gaussian of sigma.
std::array<int, 3> boxRadii(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = int(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
  const int count = int(std::lround(m));
  std::array<int, 3> radii{};
  for (int i = 0; i < 3; ++i) radii[i] = ((i < count ? lower : upper) - 1) / 2;
  return radii;
}

std::vector<double> gaussianKernel(double sigma) {
  const int r = std::max(1, blurExtent(sigma));
  std::vector<double> k(2 * r + 1);
  double total = 0;
  for (int i = -r; i <= r; ++i) total += k[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
  for (double& w : k) w /= total;
  return k;
}

void blurAxis(Planes& planes, double sigma, bool horizontal, BlurEdge edge) {
  if (sigma <= 0) return;
  const int lines = horizontal ? planes.height : planes.width;
  const int length = horizontal ? planes.width : planes.height;
  // Beyond a few times the line's length a wider blur changes nothing visible.
  sigma = std::min(sigma, 4.0 * length + 1);
  // Step between neighbours along the line, and between lines, in floats.
  const std::size_t along = horizontal ? 4 : std::size_t(planes.width) * 4;
  const std::size_t across = horizontal ? std::size_t(planes.width) * 4 : 4;
  const bool exact = sigma < 2.0;
  const std::vector<double> kernel = exact ? gaussianKernel(sigma) : std::vector<double>{};
  const std::array<int, 3> radii = exact ? std::array<int, 3>{} : boxRadii(sigma);
  std::vector<float> a(std::size_t(length) * 4);
  std::vector<float> b(a.size());
  for (int l = 0; l < lines; ++l) {
    float* first = &planes.values[l * across];
    bool any = false;
    for (int i = 0; i < length; ++i) {
      for (int c = 0; c < 4; ++c) {
        const float v = first[i * along + c];
        a[std::size_t(i) * 4 + c] = v;
        any |= v != 0;
      }
    }
    if (!any) continue;  // nothing to spread (common: the empty margin of a mask)
    if (exact) {
      kernelPass(a, b, length, kernel, edge);
      std::swap(a, b);
    } else {
      for (int r : radii) {
        boxPass(a, b, length, r, edge);
        std::swap(a, b);
      }
    }
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) first[i * along + c] = a[std::size_t(i) * 4 + c];
  }
}

// Bilinear resampling of `small` to w x h, pixel centres aligned, kept in floats so that
// nothing is truncated on the way up.
Planes upsample(const Planes& small, int w, int h) {
  Planes out(w, h);
  const double sx = double(small.width) / w;
  const double sy = double(small.height) / h;
  for (int y = 0; y < h; ++y) {
    const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(small.height - 1));
    const int y0 = int(fy);
    const int y1 = std::min(y0 + 1, small.height - 1);
    const double ty = fy - y0;
    for (int x = 0; x < w; ++x) {
      const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(small.width - 1));
      const int x0 = int(fx);
      const int x1 = std::min(x0 + 1, small.width - 1);
      const double tx = fx - x0;
      const float* p00 = &small.values[(std::size_t(y0) * small.width + x0) * 4];
      const float* p01 = &small.values[(std::size_t(y0) * small.width + x1) * 4];
      const float* p10 = &small.values[(std::size_t(y1) * small.width + x0) * 4];
      const float* p11 = &small.values[(std::size_t(y1) * small.width + x1) * 4];
      float* o = &out.values[(std::size_t(y) * w + x) * 4];
      for (int c = 0; c < 4; ++c) {
        const double top = p00[c] + (p01[c] - p00[c]) * tx;
        const double bottom = p10[c] + (p11[c] - p10[c]) * tx;
        o[c] = float(top + (bottom - top) * ty);
      }
    }
  }
  return out;
}

void blurFull(QImage& image, double sigmaX, double sigmaY, BlurEdge edge) {
  Planes planes(image);
  blurAxis(planes, sigmaX, true, edge);
  blurAxis(planes, sigmaY, false, edge);
  planes.storeInto(image);
}

}  // namespace

int blurExtent(double sigma) { return sigma > 0 ? int(std::ceil(3.0 * sigma)) : 0; }

void gaussianBlur(QImage& image, double sigmaX, double sigmaY, BlurEdge edge) {
  if (image.isNull()) return;
  if (image.format() != QImage::Format_ARGB32_Premultiplied) {
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  // A wide blur leaves no detail finer than a few pixels, so it can run on a smaller copy
  // (area-averaged down, smoothly scaled back up): wide glows then cost a fraction.
  const double smaller = std::min(sigmaX > 0 ? sigmaX : sigmaY, sigmaY > 0 ? sigmaY : sigmaX);
  const int factor = smaller >= kDownscaleFrom ? std::min(8, int(smaller / (kDownscaleFrom / 2))) : 1;
  if (factor > 1 && image.width() >= 4 * factor && image.height() >= 4 * factor) {
    const double dpr = image.devicePixelRatio();
    const QSize full = image.size();
    QImage small = image.scaled(std::max(1, full.width() / factor), std::max(1, full.height() / factor),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    small.convertTo(QImage::Format_ARGB32_Premultiplied);
    const double fx = double(small.width()) / full.width();
    const double fy = double(small.height()) / full.height();
    Planes planes(small);
    blurAxis(planes, sigmaX * fx, true, edge);
    blurAxis(planes, sigmaY * fy, false, edge);
    upsample(planes, full.width(), full.height()).storeInto(image);
    image.setDevicePixelRatio(dpr);
    return;
  }
  blurFull(image, sigmaX, sigmaY, edge);
}

}  // namespace korvel::toolkit::ui
