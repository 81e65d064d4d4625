#include "platform/toolkit/ui/painting/blur/blur_passes.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <utility>

namespace korvel::toolkit::ui::detail {
namespace {

// One row (n pixels of 4 channels) with `margin` pixels of what the edge puts beyond it on
// either side: pad[(margin + i) * 4 + c] is channel c of pixel i.
void padRow(const std::uint16_t* row, int n, int margin, BlurEdge edge, std::vector<std::uint16_t>& pad) {
  pad.resize(std::size_t(n + 2 * margin) * 4);
  std::uint16_t* out = pad.data();
  const std::uint16_t* last = row + std::size_t(n - 1) * 4;
  for (int i = 0; i < margin; ++i)
    for (int c = 0; c < 4; ++c) out[i * 4 + c] = edge == BlurEdge::clamp ? row[c] : 0;
  std::copy(row, row + std::size_t(n) * 4, out + std::size_t(margin) * 4);
  std::uint16_t* after = out + std::size_t(margin + n) * 4;
  for (int i = 0; i < margin; ++i)
    for (int c = 0; c < 4; ++c) after[i * 4 + c] = edge == BlurEdge::clamp ? last[c] : 0;
}

// Row i of `planes`, or what the edge puts there when i lies outside.
class RowSource {
 public:
  RowSource(const BlurPlanes& planes, BlurEdge edge) : _planes(planes), _edge(edge) {
    if (edge == BlurEdge::transparent) _zero.assign(std::size_t(planes.width) * 4, 0);
  }
  const std::uint16_t* operator()(int i) const {
    if (i >= 0 && i < _planes.height) return _planes.row(i);
    if (_edge == BlurEdge::transparent) return _zero.data();
    return _planes.row(std::clamp(i, 0, _planes.height - 1));
  }

 private:
  const BlurPlanes& _planes;
  BlurEdge _edge;
  std::vector<std::uint16_t> _zero;
};

// out[i] = the average of in[i .. i + 2r] for `count` positions of `lanes` values each (in
// holds count + 2r): every lane at once, so that the loop runs on vectors.
void boxStrip(const std::uint16_t* in, std::uint16_t* out, int count, int r, std::size_t lanes,
              std::vector<std::uint32_t>& sums) {
  const float scale = 1.0f / float(2 * r + 1);
  sums.assign(lanes, 0);
  for (int k = 0; k < 2 * r; ++k)
    for (std::size_t l = 0; l < lanes; ++l) sums[l] += in[std::size_t(k) * lanes + l];
  for (int i = 0; i < count; ++i) {
    const std::uint16_t* add = in + std::size_t(i + 2 * r) * lanes;
    const std::uint16_t* drop = in + std::size_t(i) * lanes;
    std::uint16_t* o = out + std::size_t(i) * lanes;
    for (std::size_t l = 0; l < lanes; ++l) {
      const std::uint32_t sum = sums[l] + add[l];
      o[l] = std::uint16_t(float(sum) * scale + 0.5f);
      sums[l] = sum - drop[l];
    }
  }
}

// Row j of `out` (count rows) = the average of rows j .. j + 2r of `rowAt`, every column at
// once: each step adds one row and drops one, reading rows in order (friendly to the
// cache, unlike walking a column).
template <class Rows>
void boxColumnPass(const Rows& rowAt, int count, int r, BlurPlanes& out) {
  const std::size_t stride = std::size_t(out.width) * 4;
  const float scale = 1.0f / float(2 * r + 1);
  thread_local std::vector<std::uint32_t> sums;
  sums.assign(stride, 0);
  for (int k = 0; k < 2 * r; ++k) {
    const std::uint16_t* in = rowAt(k);
    for (std::size_t i = 0; i < stride; ++i) sums[i] += in[i];
  }
  for (int j = 0; j < count; ++j) {
    const std::uint16_t* add = rowAt(j + 2 * r);
    const std::uint16_t* drop = rowAt(j);
    std::uint16_t* o = out.row(j);
    for (std::size_t i = 0; i < stride; ++i) {
      const std::uint32_t s = sums[i] + add[i];
      o[i] = std::uint16_t(float(s) * scale + 0.5f);
      sums[i] = s - drop[i];
    }
  }
}

}  // namespace

void boxBlurRows(BlurPlanes& planes, std::span<const int> radii, BlurEdge edge) {
  const int reach = std::accumulate(radii.begin(), radii.end(), 0);
  if (reach <= 0) return;
  const int n = planes.width;
  // Rows go in strips of kStrip, interleaved (position by position, the strip's rows side by
  // side), so that one running sum per row and channel advances as one vector.
  constexpr int kStrip = 8;
  thread_local std::vector<std::uint16_t> a;
  thread_local std::vector<std::uint16_t> b;
  thread_local std::vector<std::uint32_t> sums;
  const std::uint16_t zero[4] = {0, 0, 0, 0};
  for (int y0 = 0; y0 < planes.height; y0 += kStrip) {
    const int rows = std::min(kStrip, planes.height - y0);
    const std::size_t lanes = std::size_t(rows) * 4;
    // Each row extended by the whole reach of the passes on both sides.
    int length = n + 2 * reach;
    a.resize(std::size_t(length) * lanes);
    for (int j = 0; j < rows; ++j) {
      const std::uint16_t* row = planes.row(y0 + j);
      std::uint16_t* lane = &a[std::size_t(j) * 4];
      const std::uint16_t* first = edge == BlurEdge::clamp ? row : zero;
      const std::uint16_t* last = edge == BlurEdge::clamp ? row + std::size_t(n - 1) * 4 : zero;
      for (int p = 0; p < reach; ++p) std::copy_n(first, 4, lane + std::size_t(p) * lanes);
      for (int x = 0; x < n; ++x) std::copy_n(row + std::size_t(x) * 4, 4, lane + std::size_t(reach + x) * lanes);
      for (int p = reach + n; p < length; ++p) std::copy_n(last, 4, lane + std::size_t(p) * lanes);
    }
    // Each pass shortens the strip by its reach on both sides; the last one ends at n.
    for (const int r : radii) {
      length -= 2 * r;
      b.resize(std::size_t(length) * lanes);
      boxStrip(a.data(), b.data(), length, r, lanes, sums);
      std::swap(a, b);
    }
    for (int j = 0; j < rows; ++j) {
      std::uint16_t* row = planes.row(y0 + j);
      for (int x = 0; x < n; ++x) std::copy_n(&a[std::size_t(x) * lanes + std::size_t(j) * 4], 4, row + std::size_t(x) * 4);
    }
  }
}

void boxBlurColumns(BlurPlanes& planes, std::span<const int> radii, BlurEdge edge) {
  const int reach = std::accumulate(radii.begin(), radii.end(), 0);
  if (reach <= 0) return;
  thread_local BlurPlanes spares[2];
  const RowSource source(planes, edge);
  // The first pass reads the planes extended by the whole reach, each later one its
  // predecessor's rows; every pass leaves 2r rows fewer, the last one planes.height.
  const BlurPlanes* in = nullptr;
  int rows = planes.height + 2 * reach;
  for (std::size_t p = 0; p < radii.size(); ++p) {
    const int r = radii[p];
    rows -= 2 * r;
    BlurPlanes& out = spares[p % 2];
    out.resize(planes.width, rows);
    if (in == nullptr) {
      boxColumnPass([&](int j) { return source(j - reach); }, rows, r, out);
    } else {
      boxColumnPass([&](int j) { return in->row(j); }, rows, r, out);
    }
    in = &out;
  }
  std::swap(planes, spares[(radii.size() - 1) % 2]);
}

void kernelBlurRows(BlurPlanes& planes, const std::vector<float>& kernel, BlurEdge edge) {
  const int r = int(kernel.size()) / 2;
  const int n = planes.width;
  thread_local std::vector<std::uint16_t> pad;
  for (int y = 0; y < planes.height; ++y) {
    std::uint16_t* row = planes.row(y);
    padRow(row, n, r, edge, pad);
    for (int i = 0; i < n; ++i) {
      float acc[4] = {0, 0, 0, 0};
      for (int k = 0; k <= 2 * r; ++k) {
        const std::uint16_t* p = &pad[std::size_t(i + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += kernel[std::size_t(k)] * float(p[c]);
      }
      for (int c = 0; c < 4; ++c) row[i * 4 + c] = std::uint16_t(std::min(acc[c] + 0.5f, 65535.0f));
    }
  }
}

void kernelBlurColumns(BlurPlanes& planes, const std::vector<float>& kernel, BlurEdge edge) {
  const int r = int(kernel.size()) / 2;
  thread_local BlurPlanes spare;
  spare.resize(planes.width, planes.height);
  const std::size_t stride = std::size_t(planes.width) * 4;
  const RowSource source(planes, edge);
  thread_local std::vector<float> acc;
  for (int y = 0; y < planes.height; ++y) {
    acc.assign(stride, 0.0f);
    for (int k = -r; k <= r; ++k) {
      const std::uint16_t* in = source(y + k);
      const float w = kernel[std::size_t(k + r)];
      for (std::size_t i = 0; i < stride; ++i) acc[i] += w * float(in[i]);
    }
    std::uint16_t* out = spare.row(y);
    for (std::size_t i = 0; i < stride; ++i) out[i] = std::uint16_t(std::min(acc[i] + 0.5f, 65535.0f));
  }
  std::swap(planes, spare);
}

}  // namespace korvel::toolkit::ui::detail
