#include "platform/toolkit/ui/painting/blur/blur_planes.h"

#include <algorithm>
#include <bit>
#include <cmath>

// The scaling loops are plain integer arithmetic over whole rows, which the compiler turns
// into vector code; where the processor has AVX2 a second copy of each runs twice as wide
// (same arithmetic, same results), picked once when the library loads.
#if defined(__GNUC__) && defined(__x86_64__) && !defined(__clang__)
#define KORVEL_BLUR_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define KORVEL_BLUR_WIDE_VECTORS
#endif

namespace korvel::toolkit::ui::detail {
namespace {

// The planes' channel order is the pixels' byte order, which the scaling loops read and
// write directly.
static_assert(std::endian::native == std::endian::little);

// Where output pixel i of a line of n pixels samples a line of `small` pixels scaled by
// `factor`: between i0 and i1, with weight t/256 on i1.
struct Tap {
  int i0 = 0;
  int i1 = 0;
  std::uint32_t t = 0;
};

void fillTaps(std::vector<Tap>& taps, int n, int factor, int margin, int small) {
  taps.resize(std::size_t(n));
  for (int i = 0; i < n; ++i) {
    // The centre of output pixel i in small pixels: block k covers [(k - margin) f,
    // (k - margin + 1) f).
    const double s = std::clamp((i + 0.5) / factor - 0.5 + margin, 0.0, double(small - 1));
    Tap& tap = taps[std::size_t(i)];
    tap.i0 = int(s);
    tap.i1 = std::min(tap.i0 + 1, small - 1);
    tap.t = std::uint32_t(std::lround((s - tap.i0) * 256));
  }
}

// How much image pixel `from` adds to block `to` of a scaled-down line: a tent of half-width
// f around the block's centre, in units of 1 / (2 f), so that a block's weights sum to 2 f^2.
// Spreading each pixel over the two nearest blocks by its position (not dropping it into
// the one it lies in) keeps the centre of mass where it was: nothing moves by up to half a
// block as content scrolls under a blur.
struct Splat {
  int to = 0;
  int from = 0;
  std::uint32_t weight = 0;
};

// The splats of `blocks` blocks over a line of n pixels, ordered by block; pixels past the
// line's ends are what the edge puts there (clamp: the border pixel; transparent: none).
void fillSplats(std::vector<Splat>& splats, int blocks, int n, int factor, int margin, BlurEdge edge) {
  splats.clear();
  for (int k = 0; k < blocks; ++k) {
    // Doubled coordinates keep the block centre (k - margin + 1/2) f - 1/2 whole.
    const int centre2 = (2 * (k - margin) + 1) * factor - 1;
    for (int x = (centre2 - 2 * factor) / 2 - 1; x <= (centre2 + 2 * factor) / 2 + 1; ++x) {
      const int weight = 2 * factor - std::abs(2 * x - centre2);
      if (weight <= 0) continue;
      int from = x;
      if (x < 0 || x >= n) {
        if (edge == BlurEdge::transparent) continue;
        from = std::clamp(x, 0, n - 1);
      }
      splats.push_back({k, from, std::uint32_t(weight)});
    }
  }
}

inline QRgb packPremultiplied(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
  // Premultiplied colour never exceeds its alpha; rounding must not make it.
  a = std::min<std::uint32_t>(a, 255);
  return (a << 24) | (std::min(r, a) << 16) | (std::min(g, a) << 8) | std::min(b, a);
}

}  // namespace

void BlurPlanes::resize(int w, int h) {
  width = w;
  height = h;
  values.resize(std::size_t(w) * h * 4);
}

KORVEL_BLUR_WIDE_VECTORS
void loadScaledDown(const QImage& image, const ScaleDown& scale, BlurEdge edge, BlurPlanes& out) {
  const int w = image.width();
  const int h = image.height();
  if (scale.factorX == 1 && scale.factorY == 1 && scale.marginX == 0 && scale.marginY == 0) {
    out.resize(w, h);
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      std::uint16_t* dst = out.row(y);
      for (int x = 0; x < w; ++x) {
        const QRgb p = src[x];
        for (int c = 0; c < 4; ++c) dst[x * 4 + c] = std::uint16_t(((p >> (8 * c)) & 0xFF) << 8);
      }
    }
    return;
  }
  const int sw = (w + scale.factorX - 1) / scale.factorX + 2 * scale.marginX;
  const int sh = (h + scale.factorY - 1) / scale.factorY + 2 * scale.marginY;
  out.resize(sw, sh);
  thread_local std::vector<Splat> columns;
  thread_local std::vector<Splat> rows;
  fillSplats(columns, sw, w, scale.factorX, scale.marginX, edge);
  fillSplats(rows, sh, h, scale.factorY, scale.marginY, edge);
  // Down the columns first, whole image rows at a time (weights up to 2 f^2: at most
  // 255 * 128 * 2 per value), then along each gathered row.
  const std::size_t wide = std::size_t(w) * 4;
  thread_local std::vector<std::uint32_t> down;
  down.resize(wide);
  const std::uint32_t total = 4u * std::uint32_t(scale.factorX * scale.factorX) * std::uint32_t(scale.factorY * scale.factorY);
  std::size_t next = 0;
  for (int j = 0; j < sh; ++j) {
    std::fill(down.begin(), down.end(), 0u);
    for (; next < rows.size() && rows[next].to == j; ++next) {
      const auto* in = image.constScanLine(rows[next].from);  // bytes: b, g, r, a per pixel
      const std::uint32_t weight = rows[next].weight;
      for (std::size_t i = 0; i < wide; ++i) down[i] += weight * in[i];
    }
    std::uint16_t* dst = out.row(j);
    std::fill(dst, dst + std::size_t(sw) * 4, std::uint16_t(0));  // a block without pixels stays empty
    std::uint32_t sums[4] = {0, 0, 0, 0};
    int block = 0;
    for (const Splat& tap : columns) {
      if (tap.to != block) {
        for (int c = 0; c < 4; ++c) {
          dst[block * 4 + c] = std::uint16_t((std::uint64_t(sums[c]) * 256 + total / 2) / total);
          sums[c] = 0;
        }
        block = tap.to;
      }
      const std::uint32_t* px = &down[std::size_t(tap.from) * 4];
      for (int c = 0; c < 4; ++c) sums[c] += tap.weight * px[c];
    }
    for (int c = 0; c < 4; ++c) dst[block * 4 + c] = std::uint16_t((std::uint64_t(sums[c]) * 256 + total / 2) / total);
  }
}

KORVEL_BLUR_WIDE_VECTORS
void storeScaledUp(const BlurPlanes& planes, const ScaleDown& scale, QImage& image) {
  const int w = image.width();
  const int h = image.height();
  if (scale.factorX == 1 && scale.factorY == 1 && scale.marginX == 0 && scale.marginY == 0) {
    for (int y = 0; y < h; ++y) {
      const std::uint16_t* src = planes.row(y);
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x) {
        const std::uint16_t* v = &src[x * 4];
        auto level = [](std::uint32_t fixed) { return (fixed + 128) >> 8; };
        dst[x] = packPremultiplied(level(v[0]), level(v[1]), level(v[2]), level(v[3]));
      }
    }
    return;
  }
  thread_local std::vector<Tap> columns;
  thread_local std::vector<Tap> rows;
  fillTaps(columns, w, scale.factorX, scale.marginX, planes.width);
  fillTaps(rows, h, scale.factorY, scale.marginY, planes.height);
  // Each small row widened to the image's width once (values * 256), then every image row
  // is one blend of two widened rows: a plain loop over all its channels.
  const std::size_t wide = std::size_t(w) * 4;
  thread_local std::vector<std::uint32_t> widened;
  widened.resize(std::size_t(planes.height) * wide);
  for (int j = 0; j < planes.height; ++j) {
    const std::uint16_t* src = planes.row(j);
    std::uint32_t* dst = &widened[std::size_t(j) * wide];
    for (int x = 0; x < w; ++x) {
      const Tap& tx = columns[std::size_t(x)];
      const std::uint16_t* a = &src[std::size_t(tx.i0) * 4];
      const std::uint16_t* b = &src[std::size_t(tx.i1) * 4];
      for (int c = 0; c < 4; ++c) dst[x * 4 + c] = a[c] * (256 - tx.t) + b[c] * tx.t;
    }
  }
  for (int y = 0; y < h; ++y) {
    // At most 65280 * 256 * 256 before the shift, within 32 bits. Premultiplied colour stays
    // within its alpha: every step is a weighted sum rounded alike in all channels.
    const Tap& ty = rows[std::size_t(y)];
    const std::uint32_t* r0 = &widened[std::size_t(ty.i0) * wide];
    const std::uint32_t* r1 = &widened[std::size_t(ty.i1) * wide];
    const std::uint32_t t1 = ty.t;
    const std::uint32_t t0 = 256 - t1;
    auto* dst = image.scanLine(y);  // bytes: b, g, r, a per pixel, as the planes
    for (std::size_t i = 0; i < wide; ++i) dst[i] = std::uint8_t((r0[i] * t0 + r1[i] * t1 + (1u << 23)) >> 24);
  }
}

}  // namespace korvel::toolkit::ui::detail
