#include "app/widgets/auth/alt_tile.h"

#include <memory>
#include <utility>

#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_focusable.h"
#include "platform/toolkit/ui/widgets/animation/implicit/animated_container.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/input/mouse_region.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class AltTileState final : public ui::State<AltTile> {
 public:
  void initState() override {
    _focus = std::make_shared<ui::FocusNode>(ui::FocusNode::Options{.debugLabel = "alt-tile"});
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _focus->addListener([weak] {
      auto self = std::static_pointer_cast<AltTileState>(weak.lock());
      if (!self || !self->mounted()) return;
      const bool focused = self->_focus->hasFocus();
      if (focused != self->_focused) self->setState([&] { self->_focused = focused; });
    });
  }
  void dispose() override { _focus->dispose(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const AltTileProps& p = widget().props;
    const bool lit = _pressed || _focused;
    const ui::Color tint = KorvelPalette::accent;
    ui::WidgetPtr face = ui::AnimatedContainer::create({
        .padding = ui::EdgeInsets::symmetric({.horizontal = 10, .vertical = 12}),
        .decoration = ui::BoxDecoration{.color = lit ? tint.withOpacity(0.18) : KorvelPalette::darkSurface,
                                        .border = ui::Border::all({.color = lit ? tint : ui::Color(0x33FFFFFF),
                                                                   .width = lit ? 1.6 : 1.0}),
                                        .borderRadius = ui::BorderRadius::circular(16)},
        .constraints = ui::BoxConstraints{.minHeight = AltTile::kMinHeight},
        .duration = AltTile::kHighlightDuration,
        .child = ui::Column::create({
            .mainAxisAlignment = ui::MainAxisAlignment::center,
            .mainAxisSize = ui::MainAxisSize::min,
            .children = {ui::Icon::create({.icon = p.icon, .size = AltTile::kIconSize, .color = p.iconColor}),
                         ui::SizedBox::create({.height = 8}),
                         // Two lines' room whatever the label, so tiles side by side are equal.
                         ui::SizedBox::create({.height = 2 * 13 * 1.3, .child = ui::Center::create({.child =
                         ui::Text::create({.data = p.label,
                                           .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                  .fontFamily = KorvelPalette::kFontFamily,
                                                                  .fontSize = 13,
                                                                  .fontWeight = ui::FontWeight::w600},
                                           .textAlign = ui::TextAlign::center,
                                           .maxLines = 2,
                                           .overflow = ui::TextOverflow::ellipsis})})})},
        }),
    });
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto pressed = [weak](bool down) {
      auto self = std::static_pointer_cast<AltTileState>(weak.lock());
      if (self && self->mounted() && self->_pressed != down) self->setState([&] { self->_pressed = down; });
    };
    return TvFocusable::create({
        .onTap = p.onTap,
        .borderRadius = 16,
        .focusNode = _focus,
        .semanticLabel = p.label,
        .drawHighlight = false,
        .child = ui::MouseRegion::create({
            .cursor = ui::MouseCursor::click,
            .child = ui::GestureDetector::create({
                .onTapDown = [pressed](const ui::TapDownDetails&) { pressed(true); },
                .onTapUp = [pressed](const ui::TapUpDetails&) { pressed(false); },
                .onTap = p.onTap,
                .onTapCancel = [pressed] { pressed(false); },
                .behavior = ui::HitTestBehavior::opaque,
                .child = std::move(face),
            }),
        }),
    });
  }

 private:
  ui::FocusNodePtr _focus;
  bool _pressed = false;
  bool _focused = false;
};

}  // namespace

std::shared_ptr<ui::StateBase> AltTile::createState() const { return std::make_shared<AltTileState>(); }

}  // namespace korvel::app
