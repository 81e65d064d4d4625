#include "app/widgets/tv/tv_full_frame_backdrop.h"

#include <cstdint>

#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::detail {

namespace ui = toolkit::ui;

namespace {

// Paints the backdrop; the count of paints lives in the state so it survives rebuilds.
class AlternatingBackdropPainter final : public ui::CustomPainter {
 public:
  explicit AlternatingBackdropPainter(std::shared_ptr<std::uint64_t> paints) : _paints(std::move(paints)) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::Color color = (*_paints)++ % 2 == 0 ? TvFullFrameBackdrop::kEvenColor : TvFullFrameBackdrop::kOddColor;
    canvas.drawRect(ui::Rect::fromLTWH(0, 0, size.width, size.height), ui::Paint::fill(color));
  }
  bool shouldRepaint(const ui::CustomPainter&) const override { return true; }

 private:
  std::shared_ptr<std::uint64_t> _paints;
};

class TvFullFrameBackdropState final : public ui::State<TvFullFrameBackdrop> {
 public:
  ui::WidgetPtr build(ui::BuildContext&) override {
    return ui::SizedBox::expand(ui::CustomPaint::create(
        {.painter = std::make_shared<const AlternatingBackdropPainter>(_paints), .child = widget().props.child}));
  }

 private:
  std::shared_ptr<std::uint64_t> _paints = std::make_shared<std::uint64_t>(0);
};

}  // namespace

std::shared_ptr<ui::StateBase> TvFullFrameBackdrop::createState() const {
  return std::make_shared<TvFullFrameBackdropState>();
}

}  // namespace korvel::app::detail
