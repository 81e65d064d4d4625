#include "platform/toolkit/ui/rendering/layers/retained_frame.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {
namespace {

// Blur reads kept across partial frames; past this many the next frame is painted whole,
// which starts the list again.
constexpr std::size_t kMaxBackdropReads = 64;
// Passes for layers that grew out of the repainted rects before painting whole instead.
constexpr int kMaxGrowPasses = 3;

// Boundaries whose bounds are kept for predictions; past this many the list starts again.
constexpr std::size_t kMaxPlacements = 256;

Rect placementOf(const RenderObject& node) { return node.getTransformTo(nullptr).mapRect(node.paintBounds()); }

bool containedIn(const QRect& rect, const std::vector<QRect>& rects) {
  QRegion left(rect);
  for (const QRect& r : rects) left -= r;
  return left.isEmpty();
}

}  // namespace

QRegion FrameDamage::region() const {
  QRegion out;
  for (const QRect& r : rects) out += r;
  return out;
}

std::vector<QRect> mergeDamage(std::vector<QRect> marked, const std::vector<QRect>& backdropReads, const QRect& frame) {
  std::vector<QRect> rects;
  for (const QRect& r : marked) {
    const QRect clipped = r & frame;
    if (!clipped.isEmpty()) rects.push_back(clipped);
  }
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t i = 0; i < rects.size() && !changed; ++i) {
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        if (rects[i].intersects(rects[j])) {
          rects[i] |= rects[j];
          rects.erase(rects.begin() + std::ptrdiff_t(j));
          changed = true;
          break;
        }
      }
    }
    if (changed) continue;
    for (const QRect& read : backdropReads) {
      const QRect clipped = read & frame;
      for (QRect& r : rects) {
        if (r.intersects(clipped) && !r.contains(clipped)) {
          r |= clipped;
          changed = true;
        }
      }
    }
  }
  return rects;
}

QRect RetainedFrame::deviceRect(const Rect& logical) const {
  const double dpr = _image.devicePixelRatio();
  const QRectF device(logical.left * dpr, logical.top * dpr, logical.width() * dpr, logical.height() * dpr);
  // One pixel more on each side: anti-aliased edges touch the pixels the bounds end in.
  return device.toAlignedRect().adjusted(-1, -1, 1, 1) & _image.rect();
}

std::vector<QRect> RetainedFrame::predictedReads(const std::vector<std::shared_ptr<RenderObject>>& marked) const {
  std::vector<QRect> out;
  if (_backdropReads.empty()) return out;
  const double dpr = _image.devicePixelRatio();
  for (const auto& node : marked) {
    if (!node->layerBounds()) continue;
    const auto kept = _placements.find(node.get());
    if (kept == _placements.end() || kept->second.node.lock() != node) continue;
    const Rect now = placementOf(*node);
    const Rect& before = kept->second.bounds;
    if (now == before) continue;
    // Each edge of a read moves as the boundary's edge on its side did (a resize), or the
    // whole read moves with either corner (a move): the rect covering all of them, a pixel
    // more for rounding.
    const auto px = [&](double logical) { return int(std::lround(logical * dpr)); };
    const int dl = px(now.left - before.left), dt = px(now.top - before.top);
    const int dr = px(now.right - before.right), db = px(now.bottom - before.bottom);
    const QRect layer = deviceRect(*node->layerBounds());
    for (const QRect& read : _backdropReads) {
      if (!read.intersects(layer)) continue;
      const QRect stretched(QPoint(read.left() + dl, read.top() + dt), QPoint(read.right() + dr, read.bottom() + db));
      const QRect guess = (stretched.normalized() | read.translated(dl, dt) | read.translated(dr, db)).adjusted(-1, -1, 1, 1);
      out.push_back(guess & _image.rect());
    }
  }
  return out;
}

void RetainedFrame::notePlacements(const std::vector<std::shared_ptr<RenderObject>>& marked) {
  if (_placements.size() > kMaxPlacements) std::erase_if(_placements, [](const auto& p) { return p.second.node.expired(); });
  if (_placements.size() > kMaxPlacements) _placements.clear();
  for (const auto& node : marked) {
    if (!node->isRepaintBoundary() || node->owner() == nullptr) continue;
    _placements[node.get()] = Placement{node, placementOf(*node)};
  }
}

void RetainedFrame::paintWhole(RenderView& view, std::optional<Color> background) {
  const ViewConfiguration& config = view.configuration();
  const double dpr = config.devicePixelRatio > 0 ? config.devicePixelRatio : 1.0;
  const int w = std::max(1, int(std::ceil(config.size.width * dpr)));
  const int h = std::max(1, int(std::ceil(config.size.height * dpr)));
  if (_image.width() != w || _image.height() != h || _image.devicePixelRatio() != dpr) {
    // Layers are sized by the frame and the blurs read what it laid out: those of the old
    // size will not be taken again.
    if (!_image.isNull()) {
      _blurs.clear();
      _layerImages.clear();
    }
    _image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(dpr);
  }
  _image.fill(Qt::transparent);
  _backdropReads.clear();
  {
    std::optional<BackdropBlurCache::Use> blurs;
    if (_retained) blurs.emplace(_blurs);
    LayerImagePool::Use images(_layerImages);
    Canvas canvas(_image);
    canvas.recordBackdropReads(&_backdropReads);
    view.paintFrame(canvas, background);
    canvas.finish();
  }
  _damage.full = true;
  _damage.rects = {_image.rect()};
  ++_fullFrames;
}

void RetainedFrame::paintRect(RenderView& view, std::optional<Color> background, const QRect& rect) {
  const double dpr = _image.devicePixelRatio();
  const Rect logical(rect.left() / dpr, rect.top() / dpr, (rect.right() + 1) / dpr, (rect.bottom() + 1) / dpr);
  BackdropBlurCache::Use blurs(_blurs);
  LayerImagePool::Use images(_layerImages);
  Canvas canvas(_image);
  canvas.recordBackdropReads(&_backdropReads);
  canvas.save();
  canvas.clipRect(logical, false);
  canvas.drawColor(background.value_or(Color(0x00000000)), BlendMode::src);
  PaintingContext context(canvas, logical);
  context.paintChild(view, {});
  canvas.restore();
  canvas.finish();
}

const FrameDamage& RetainedFrame::paint(RenderView& view, std::optional<Color> background) {
  const ViewConfiguration& config = view.configuration();
  const double dpr = config.devicePixelRatio > 0 ? config.devicePixelRatio : 1.0;
  const int w = std::max(1, int(std::ceil(config.size.width * dpr)));
  const int h = std::max(1, int(std::ceil(config.size.height * dpr)));
  std::vector<std::shared_ptr<RenderObject>> marked;
  if (view.owner() != nullptr) marked = view.owner()->takeNodesNeedingPaint();

  bool whole = !_retained || _image.isNull() || _image.width() != w || _image.height() != h ||
               _image.devicePixelRatio() != dpr || background != _background ||
               _backdropReads.size() > kMaxBackdropReads || view.needsPaint();
  std::vector<QRect> rects;
  // A boundary never painted is new under a parent that is marked too (adopting a child
  // marks the parent): it is painted with the parent's damage, and its area joins once
  // painted (below).
  for (const auto& node : marked) {
    if (whole) break;
    if (node->layerBounds()) rects.push_back(deviceRect(*node->layerBounds()));
  }
  if (!whole) {
    const std::vector<QRect> guesses = predictedReads(marked);
    rects.insert(rects.end(), guesses.begin(), guesses.end());
  }
  _background = background;
  if (whole) {
    paintWhole(view, background);
    notePlacements(marked);
    return _damage;
  }

  _damage.full = false;
  _damage.rects.clear();
  std::vector<QRect> pending = mergeDamage(std::move(rects), _backdropReads, _image.rect());
  for (int pass = 0; !pending.empty(); ++pass) {
    if (pass == kMaxGrowPasses) {
      paintWhole(view, background);
      notePlacements(marked);
      return _damage;
    }
    for (const QRect& rect : pending) paintRect(view, background, rect);
    _damage.rects.insert(_damage.rects.end(), pending.begin(), pending.end());
    // A layer that now covers more than before gets its new area repainted, and so does
    // a blur met on the way that reads beyond what was repainted (the rect it merges into
    // is painted again whole, so that everything the blur reads is fresh).
    std::vector<QRect> all = _damage.rects;
    for (const auto& node : marked) {
      if (node->layerBounds()) all.push_back(deviceRect(*node->layerBounds()));
    }
    std::vector<QRect> merged = mergeDamage(std::move(all), _backdropReads, _image.rect());
    pending.clear();
    for (const QRect& r : merged) {
      if (!containedIn(r, _damage.rects)) pending.push_back(r);
    }
  }
  _damage.rects = mergeDamage(std::move(_damage.rects), {}, _image.rect());
  if (_backdropReads.size() > 1) {
    std::sort(_backdropReads.begin(), _backdropReads.end(), [](const QRect& a, const QRect& b) {
      return std::make_tuple(a.x(), a.y(), a.width(), a.height()) < std::make_tuple(b.x(), b.y(), b.width(), b.height());
    });
    _backdropReads.erase(std::unique(_backdropReads.begin(), _backdropReads.end()), _backdropReads.end());
  }
  ++_partialFrames;
  notePlacements(marked);
  return _damage;
}

}  // namespace korvel::toolkit::ui
