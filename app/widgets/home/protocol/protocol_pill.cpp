/*
 * Draws the closed protocol pill and, when pressed, a menu under it in the overlay. open()
 * measures the pill and inserts an overlay entry whose builder calls buildMenu(); choosing a row
 * goes through pick(), which closes the menu and then reports the protocol. The state's one field,
 * _menu, tells whether the menu is open. Since the entry lives in the overlay and not below the
 * pill, each way out, whether a choice, a tap outside, a busy pill or disposal, has to go through
 * close().
 */
#include "app/widgets/home/protocol/protocol_pill.h"

#include <limits>
#include <memory>
#include <string>

#include "app/widgets/korvel_palette.h"
#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The pill's opacity while busy. A pill with no entries cannot be pressed either, but is not
// dimmed.
constexpr double kDimmed = 0.45;
const ui::Color kPillFill{0xFF141E33};
const ui::Color kPillBorder{0xFF27334D};
const ui::Color kMenuFill{0xFF17223A};
const ui::Color kDivider{0xFF2C3954};

// protocolPillWidth() measures the title with the same family, size and weight; keep the two in
// step.
ui::TextStyle titleStyle() {
  return ui::TextStyle{.color = KorvelPalette::caption,
                       .fontFamily = KorvelPalette::kFontFamily,
                       .fontSize = 15,
                       .fontWeight = ui::FontWeight::w500};
}

// The selected item and the entries' contents are supplied as widgets through the props; this
// class adds the frame, the menu and the presses. It never changes the selection itself, but only
// reports a choice through onPicked.
class ProtocolPillState final : public ui::State<ProtocolPill> {
 public:
  // The overlay does not drop the entry along with the pill, so without this it would be left
  // behind there.
  void dispose() override { close(); }

  void didUpdateWidget(const ProtocolPill&) override {
    // A switch that starts while the menu is open closes it.
    if (widget().props.busy) close();
  }

  ui::WidgetPtr build(ui::BuildContext&) override {
    const ProtocolPillProps& p = widget().props;
    const bool busy = p.busy;
    const bool open = _menu != nullptr;
    ui::WidgetPtr shown = p.shown ? p.shown : ui::SizedBox::create({});
    ui::WidgetPtr arrow =
        ui::Icon::create({.icon = ui::Icons::arrowDropDown, .size = 22, .color = KorvelPalette::white});
    // The selected item takes the width that the title, the gaps and the arrow leave over, which
    // is why its label must be able to shrink.
    ui::WidgetPtr dropDown =
        ui::Row::create({.children = {ui::Expanded::create({.child = shown}), ui::SizedBox::create({.width = 8}), arrow,
                                      ui::SizedBox::create({.width = 16})}});
    ui::WidgetPtr title = ui::Text::create({.data = p.title, .style = titleStyle(), .maxLines = 1});
    ui::WidgetPtr row =
        ui::Row::create({.children = {ui::SizedBox::create({.width = 12}), title, ui::SizedBox::create({.width = 12}),
                                      ui::Expanded::create({.child = dropDown})}});
    ui::WidgetPtr pill = ui::Container::create({
        .decoration = ui::BoxDecoration{.color = kPillFill,
                                        .border = ui::Border::all(ui::BorderSide{
                                            .color = open ? KorvelPalette::accent : kPillBorder, .width = 1}),
                                        .borderRadius = ui::BorderRadius::circular(ProtocolPill::kHeight / 2)},
        .height = ProtocolPill::kHeight,
        .child = row,
    });
    // While busy or without entries the control gets an empty function, so there is no press
    // handler. The local variable open hides the method of that name, hence this->open().
    ui::WidgetPtr control = ui::InteractiveControl::create({
        .onPressed =
            busy || p.entries.empty() ? std::function<void()>() : std::function<void()>([this] { this->open(); }),
        .builder = [pill](ui::BuildContext&, const ui::ControlStates&) -> ui::WidgetPtr { return pill; },
    });
    return ui::ConstrainedBox::create({
        .constraints = ui::BoxConstraints{.maxWidth = p.maxWidth},
        .child = ui::Opacity::create({.opacity = busy ? kDimmed : 1.0, .child = control}),
    });
  }

 private:
  // Does nothing if the menu is already open, so a second press cannot insert a second entry, or
  // if the pill is unmounted or busy. It also gives up quietly when there is no mounted overlay
  // above or the pill has no render box to measure.
  void open() {
    if (_menu || !mounted() || widget().props.busy) return;
    ui::OverlayState* overlay = ui::Overlay::maybeOf(context());
    auto* field = dynamic_cast<ui::RenderBox*>(context().findRenderObject());
    if (overlay == nullptr || field == nullptr || !overlay->mounted()) return;
    auto* overlayBox = dynamic_cast<ui::RenderBox*>(overlay->context().findRenderObject());
    // Measured against the overlay's own box, because the menu is positioned in the overlay's
    // coordinates. The rectangle is captured by value: the menu stays where the pill was when it
    // opened.
    const ui::Offset topLeft = field->localToGlobal(ui::Offset(0, 0), overlayBox);
    const ui::Rect rect = ui::Rect::fromLTWH(topLeft.dx, topLeft.dy, field->size().width, field->size().height);
    // The overlay may run the builder after this state is gone. A weak pointer neither keeps the
    // state alive nor leaves a dangling this; in that case the builder returns an empty stack.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _menu = ui::OverlayEntry::make({.builder = [weak, rect](ui::BuildContext&) -> ui::WidgetPtr {
                                      auto self = std::static_pointer_cast<ProtocolPillState>(weak.lock());
                                      if (!self || !self->mounted()) return ui::Stack::create({});
                                      return self->buildMenu(rect);
                                    },
                                    .debugLabel = "protocol menu"});
    overlay->insert(_menu);
    // Redraws the pill itself, whose border takes the accent colour while _menu is set.
    setState();
  }

  // Does nothing when no menu is open, so callers need not check first.
  void close() {
    if (!_menu) return;
    // The field is emptied before the entry is removed, so a further close() during the removal
    // returns at once.
    auto menu = std::move(_menu);
    _menu = nullptr;
    menu->remove();
    // Takes the accent border off again; skipped once the pill is unmounted, when there is nothing
    // left to redraw.
    if (mounted()) setState();
  }

  // The callback and the busy flag are read before close(), so nothing after it depends on the
  // props. The menu is gone by the time onPicked runs, which leaves the page free to start a
  // switch or rebuild the pill from there.
  void pick(VPNProtocolType protocol) {
    const std::function<void(VPNProtocolType)> onPicked = widget().props.onPicked;
    const bool busy = widget().props.busy;
    close();
    if (!busy && onPicked) onPicked(protocol);
  }

  // Reads the entries from the current props each time it is built; only the position is fixed
  // from when the menu opened.
  ui::WidgetPtr buildMenu(ui::Rect field) {
    const ProtocolPillProps& p = widget().props;
    ui::WidgetList items;
    for (const ProtocolMenuEntry& entry : p.entries) {
      // An entry without a protocol stands for a divider between groups.
      if (!entry.protocol) {
        items.push_back(
            ui::Container::create({.key = ProtocolPill::dividerKey(),
                                   .color = kDivider,
                                   .height = 1,
                                   .margin = ui::EdgeInsets::symmetric({.horizontal = 12, .vertical = 4})}));
        continue;
      }
      // Copied out of the entry, as the row's closures are called after this loop has ended.
      const VPNProtocolType protocol = *entry.protocol;
      const bool enabled = entry.enabled;
      ui::WidgetPtr content = entry.content ? entry.content : ui::SizedBox::create({});
      // A disabled entry is still listed, but without a press handler. The height of 48 is a
      // minimum, so a row grows for a name with a badge and a trailing view under it.
      items.push_back(ui::InteractiveControl::create({
          .key = ProtocolPill::entryKey(protocol),
          .onPressed = enabled ? std::function<void()>([this, protocol] { pick(protocol); }) : std::function<void()>(),
          .builder = [content](ui::BuildContext&, const ui::ControlStates& st) -> ui::WidgetPtr {
            return ui::Container::create({
                .alignment = ui::AlignmentDirectional::centerStart,
                .padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 8}),
                .color = st.overlay(ui::Color(0x00000000), KorvelPalette::white),
                .constraints = ui::BoxConstraints{.minHeight = 48},
                .child = content,
            });
          },
      }));
    }
    // The full-size detector comes first and so lies under the panel: a tap beside the panel
    // closes the menu, while the rows keep their own presses. In the reverse order it would cover
    // them. The panel is as wide as the pill and starts 4 below it, so a pill ending at 556 puts
    // it at 560. A short list takes only the height of its rows; one beyond the maximum height
    // scrolls.
    return ui::Stack::create(
        {.children = {
             ui::Positioned::fill({.child = ui::GestureDetector::create(
                                       {.onTap = [this] { close(); }, .behavior = ui::HitTestBehavior::opaque})}),
             ui::Positioned::create({
                 .left = field.left,
                 .top = field.bottom + 4,
                 .width = field.width(),
                 .child = ui::ConstrainedBox::create({
                     .key = ProtocolPill::menuKey(),
                     .constraints = ui::BoxConstraints{.maxHeight = ProtocolPill::kMenuMaxHeight},
                     .child = ui::Container::create({
                         .padding = ui::EdgeInsets::symmetric({.horizontal = 0, .vertical = 6}),
                         .decoration = ui::BoxDecoration{.color = kMenuFill,
                                                         .border = ui::Border::all(
                                                             ui::BorderSide{.color = kPillBorder, .width = 1}),
                                                         .borderRadius = ui::BorderRadius::circular(16),
                                                         .boxShadow = {ui::BoxShadow{.color = ui::Color(0x66000000),
                                                                                     .offset = ui::Offset(0, 4),
                                                                                     .blurRadius = 12}}},
                         .child = ui::SingleChildScrollView::create(
                             {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                           .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                           .children = items})}),
                     }),
                 }),
             }),
         }});
  }

  // Set from just before the entry is inserted until just before it is removed, and null
  // otherwise; build() and open() take it as the sign that the menu is open.
  ui::OverlayEntryPtr _menu;
};

}  // namespace

// Built from the backend name and not the shown one, so a change of label leaves the key alone.
// Two entries of the same protocol would get equal keys.
ui::KeyRef ProtocolPill::entryKey(VPNProtocolType protocol) {
  return ui::ValueKey<std::string>::make("protocol-menu-" + std::string(backendName(protocol)));
}
ui::KeyRef ProtocolPill::dividerKey() { return ui::ValueKey<std::string>::make("protocol-menu-divider"); }
ui::KeyRef ProtocolPill::menuKey() { return ui::ValueKey<std::string>::make("protocol-menu"); }

std::shared_ptr<ui::StateBase> ProtocolPill::createState() const { return std::make_shared<ProtocolPillState>(); }

}  // namespace korvel::app
