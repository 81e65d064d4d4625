#include "platform/toolkit/ui/material/dropdown_button.h"

#include "platform/toolkit/ui/material/control_states.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/overlay/overlay.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {

namespace {

class DropdownButtonState final : public State<DropdownButton> {
 public:
  void dispose() override { close(); }

  WidgetPtr build(BuildContext& context) override {
    const ThemeData& theme = Theme::of(context);
    const ColorScheme s = theme.colorScheme;
    const auto& p = widget().props;
    const bool hasValue = p.selectedIndex && *p.selectedIndex >= 0 && size_t(*p.selectedIndex) < p.items.size();
    const std::string text = hasValue ? p.items[size_t(*p.selectedIndex)].label : p.hint;
    const TextStyle style = theme.textTheme.bodyLarge;
    const double height = p.height;
    const bool open = _menu != nullptr;
    return InteractiveControl::create({
        .onPressed = p.onChanged ? std::function<void()>([this] { this->open(); }) : nullptr,
        .builder = [s, text, style, hasValue, height, open](BuildContext&, const ControlStates& st) -> WidgetPtr {
          const Color fg = st.disabled ? s.onSurface.withOpacity(0.38) : (hasValue ? s.onSurface : s.onSurfaceVariant);
          return Container::create({
              .padding = EdgeInsets::only({.left = 12, .right = 8}),
              .decoration = BoxDecoration{.color = st.overlay(Color(0x00000000), s.onSurface),
                                          .border = Border::all(BorderSide{
                                              .color = open || st.focused ? s.primary : s.outline,
                                              .width = open || st.focused ? 2.0 : 1.0}),
                                          .borderRadius = BorderRadius::circular(4)},
              .height = height,
              .child = Row::create({.children = {
                  Expanded::create({.child = Text::create({.data = text, .style = style.withColor(fg), .maxLines = 1,
                                                           .overflow = TextOverflow::ellipsis})}),
                  Icon::create({.icon = Icons::arrowDropDown, .color = fg}),
              }}),
          });
        },
    });
  }

 private:
  void open() {
    if (_menu || !mounted()) return;
    OverlayState* overlay = Overlay::maybeOf(context());
    auto* field = dynamic_cast<RenderBox*>(context().findRenderObject());
    if (overlay == nullptr || field == nullptr || !overlay->mounted()) return;
    auto* overlayBox = dynamic_cast<RenderBox*>(overlay->context().findRenderObject());
    const Offset topLeft = field->localToGlobal(Offset(0, 0), overlayBox);
    const Rect rect = Rect::fromLTWH(topLeft.dx, topLeft.dy, field->size().width, field->size().height);
    std::weak_ptr<StateBase> weak = weak_from_this();
    _menu = OverlayEntry::make({.builder = [weak, rect](BuildContext& c) -> WidgetPtr {
      auto self = std::static_pointer_cast<DropdownButtonState>(weak.lock());
      if (!self || !self->mounted()) return Stack::create({});
      return self->buildMenu(c, rect);
    }, .debugLabel = "dropdown menu"});
    overlay->insert(_menu);
    setState();
  }

  void close() {
    if (!_menu) return;
    auto menu = std::move(_menu);
    _menu = nullptr;
    menu->remove();
    if (mounted()) setState();
  }

  WidgetPtr buildMenu(BuildContext& context, Rect field) {
    const ThemeData& theme = Theme::of(this->context());
    const ColorScheme s = theme.colorScheme;
    const auto& p = widget().props;
    (void)context;
    WidgetList items;
    for (size_t i = 0; i < p.items.size(); ++i) {
      const DropdownMenuItem item = p.items[i];
      const bool selected = p.selectedIndex && size_t(*p.selectedIndex) == i;
      std::function<void()> onPressed;
      if (item.enabled) {
        onPressed = [this, i] {
          auto onChanged = widget().props.onChanged;
          close();
          if (onChanged) onChanged(int(i));
        };
      }
      const TextStyle style = theme.textTheme.bodyLarge;
      items.push_back(InteractiveControl::create({
          .onPressed = onPressed,
          .selected = selected,
          .semantics = {.selected = selected},
          .builder = [s, item, selected, style](BuildContext&, const ControlStates& st) -> WidgetPtr {
            const Color fg = st.disabled ? s.onSurface.withOpacity(0.38) : s.onSurface;
            const Color bg = selected ? s.onSurface.withOpacity(0.08) : Color(0x00000000);
            return Container::create({
                .alignment = AlignmentDirectional::centerStart,
                .padding = EdgeInsets::symmetric({.horizontal = 12, .vertical = 0}),
                .color = st.overlay(bg, s.onSurface),
                .height = 48,
                .child = Text::create({.data = item.label, .style = style.withColor(fg), .maxLines = 1,
                                       .overflow = TextOverflow::ellipsis}),
            });
          },
      }));
    }
    return Stack::create({.children = {
        // A tap anywhere outside the list closes it.
        Positioned::fill({.child = GestureDetector::create({.onTap = [this] { close(); },
                                                             .behavior = HitTestBehavior::opaque})}),
        Positioned::create({.left = field.left, .top = field.bottom + 4, .width = field.width(),
                            .child = Container::create({
                                .padding = EdgeInsets::symmetric({.horizontal = 0, .vertical = 8}),
                                .decoration = BoxDecoration{.color = s.surfaceContainer,
                                                            .borderRadius = BorderRadius::circular(4),
                                                            .boxShadow = {BoxShadow{.color = s.shadow.withOpacity(0.25),
                                                                                    .offset = Offset(0, 2),
                                                                                    .blurRadius = 6}}},
                                .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                                         .crossAxisAlignment = CrossAxisAlignment::stretch,
                                                         .children = items}),
                            })}),
    }});
  }

  OverlayEntryPtr _menu;
};

}  // namespace

std::shared_ptr<StateBase> DropdownButton::createState() const { return std::make_shared<DropdownButtonState>(); }

}  // namespace korvel::toolkit::ui
