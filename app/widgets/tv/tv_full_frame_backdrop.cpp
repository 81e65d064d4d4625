#include "app/widgets/tv/tv_full_frame_backdrop.h"

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

bool TvFullFrameLayer::addToScene(ui::Canvas& scene) {
  if (!(_rect.width() > 0) || !(_rect.height() > 0)) return false;
  _toggle = !_toggle;
  scene.drawRect(_rect, ui::Paint::fill(_toggle ? TvFullFrameBackdrop::kOnColor : TvFullFrameBackdrop::kOffColor));
  ++_pictures;
  return true;
}

void RenderTvFullFrameBackdrop::paint(ui::PaintingContext& context, ui::Offset offset) {
  const ui::Rect rect = ui::Rect::fromOffsetSize(offset, size());
  if (!_layer || !(_layer->rect() == rect)) _layer = std::make_shared<TvFullFrameLayer>(rect);
  _layer->addToScene(context.canvas());
  RenderProxyBox::paint(context, offset);
}

void RenderTvFullFrameBackdrop::detach() {
  _layer.reset();
  RenderProxyBox::detach();
}

ui::RenderObjectPtr TvFullFrameBackdrop::createRenderObject(ui::BuildContext&) const {
  return std::make_shared<RenderTvFullFrameBackdrop>();
}

}  // namespace korvel::app::detail
