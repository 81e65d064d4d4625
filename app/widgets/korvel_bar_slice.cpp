#include "app/widgets/korvel_bar_slice.h"

#include "app/widgets/korvel_palette.h"
#include "app/widgets/primary_background.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"
#include "platform/toolkit/ui/rendering/effects/custom_painter.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/effects/clips.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/effects/custom_paint.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

std::optional<SliceAlignment> sliceAlignment(const ui::BuildContext& slice, const ui::GlobalKey& backgroundKey) {
  const ui::RenderBox* sliceBox = slice.findRenderBox();
  const ui::RenderBox* backgroundBox = backgroundKey.currentRenderBox();
  if (sliceBox == nullptr || backgroundBox == nullptr || !sliceBox->hasSize() || !backgroundBox->hasSize()) {
    return std::nullopt;
  }
  const ui::Offset sliceOrigin = sliceBox->localToGlobal({0, 0});
  const ui::Offset backgroundOrigin = backgroundBox->localToGlobal({0, 0});
  return SliceAlignment{sliceOrigin - backgroundOrigin, backgroundBox->size()};
}

namespace {

// Paints the part of the background decoration that lies under the slice.
class SlicePainter final : public ui::CustomPainter {
 public:
  SlicePainter(std::shared_ptr<ui::BoxDecorationPainter> decoration, ui::GlobalKeyRef backgroundKey,
               std::weak_ptr<ui::StateBase> slice, const ui::ImageConfiguration* images,
               ui::RepaintSourceRef repaint)
      : CustomPainter(std::move(repaint)),
        _decoration(std::move(decoration)),
        _backgroundKey(std::move(backgroundKey)),
        _slice(std::move(slice)),
        _images(images) {}

  void paint(ui::Canvas& canvas, ui::Size size) const override {
    const ui::Rect bounds = ui::Rect::fromLTWH(0, 0, size.width, size.height);
    std::optional<SliceAlignment> alignment;
    if (auto slice = _slice.lock(); slice && slice->mounted()) {
      alignment = sliceAlignment(slice->context(), *_backgroundKey);
    }
    if (!alignment) {
      canvas.drawRect(bounds, ui::Paint::fill(KorvelPalette::base));
      return;
    }
    canvas.save();
    canvas.clipRect(bounds);
    canvas.translate(-alignment->originInBackground.dx, -alignment->originInBackground.dy);
    _decoration->paint(canvas,
                       ui::Rect::fromLTWH(0, 0, alignment->backgroundSize.width, alignment->backgroundSize.height),
                       ui::TextDirection::ltr, _images);
    canvas.restore();
  }

  bool shouldRepaint(const ui::CustomPainter& oldDelegate) const override {
    // A slice that moved is painted again where it now stands (its layer's placement
    // changed); a rebuild asks for a new picture only for another decoration or box.
    const auto& old = static_cast<const SlicePainter&>(oldDelegate);
    return _decoration != old._decoration || _backgroundKey != old._backgroundKey;
  }

 private:
  std::shared_ptr<ui::BoxDecorationPainter> _decoration;
  ui::GlobalKeyRef _backgroundKey;
  std::weak_ptr<ui::StateBase> _slice;
  const ui::ImageConfiguration* _images;
};

class KorvelBarSliceState final : public ui::State<KorvelBarSlice> {
 public:
  void dispose() override {
    _painter.reset();
    _painterType.reset();
    if (_repaint) _repaint->dispose();
    _repaint.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    if (widget().props.color) return flat(*widget().props.color);
    const PrimaryBackgroundScope* scope = PrimaryBackgroundScope::maybeOf(context);
    if (scope == nullptr || !scope->props.backgroundKey) return flat(KorvelPalette::base);
    painterFor(context, scope->props.type);
    const ui::ImageConfiguration* images = &ui::ImageServices::of(context).configuration();
    return ui::ClipRect::create({.child = ui::SizedBox::expand(ui::CustomPaint::create({
                                     .painter = std::make_shared<const SlicePainter>(
                                         _painter, scope->props.backgroundKey, weak_from_this(), images,
                                         ui::RepaintSource::of(_repaint)),
                                 }))});
  }

 private:
  static ui::WidgetPtr flat(ui::Color color) {
    return ui::SizedBox::expand(ui::ColoredBox::create({.color = color}));
  }

  void painterFor(ui::BuildContext& context, BgType type) {
    if (_painter && _painterType == type) return;
    if (!_repaint) _repaint = std::make_shared<toolkit::async::ChangeNotifier>();
    std::weak_ptr<toolkit::async::ChangeNotifier> repaint = _repaint;
    _painter = std::make_shared<ui::BoxDecorationPainter>(backgroundDecoration(backgroundImage(context, type)), [repaint] {
      if (auto notifier = repaint.lock()) notifier->notifyListeners();
    });
    _painterType = type;
  }

  std::shared_ptr<ui::BoxDecorationPainter> _painter;
  std::optional<BgType> _painterType;
  std::shared_ptr<toolkit::async::ChangeNotifier> _repaint;
};

}  // namespace

std::shared_ptr<ui::StateBase> KorvelBarSlice::createState() const { return std::make_shared<KorvelBarSliceState>(); }

}  // namespace korvel::app
