/*
 * Draws a tappable strip for the first pending company invitation, or an empty box when there is
 * none to show. The state listens to the business state and to the server switch, and a change in
 * either asks for a rebuild. Each build decides afresh through isShown() and takes its text from
 * textFor(), so the state keeps no copy of the invitation. A tap goes back to the owner through
 * the onOpen property.
 */
#include "app/widgets/business/business_invitation_strip_view.h"

#include "app/services/business/business_state.h"
#include "app/services/account/business_invitation_strip.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/log.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

bool BusinessInvitationStripView::isShown() {
  return BusinessInvitationStrip::serverEnabled().value() && !BusinessState::instance().pendingInvitations().empty();
}

std::string BusinessInvitationStripView::textFor(const json::Json& invitation, const toolkit::l10n::Localizations& texts) {
  std::string company;
  // Each level is checked before it is read, so a missing or mistyped part leaves the company
  // empty instead of failing. With {"data": {"company_name": 5}} the number is not a string, and
  // the text is built with an empty name.
  if (invitation.is_object()) {
    auto data = invitation.find("data");
    if (data != invitation.end() && data->is_object()) {
      auto name = data->find("company_name");
      if (name != data->end() && name->is_string()) company = name->get<std::string>();
    }
  }
  return texts.tr("business_invitation_strip_text", {{"company", company}});
}


namespace {

class BusinessInvitationStripViewState final : public ui::State<BusinessInvitationStripView> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The listener holds the state weakly, so a subscription does not keep a removed strip alive.
    // The mounted check covers a state that still exists but has left the tree.
    auto redraw = [weak] {
      auto self = weak.lock();
      if (self && self->mounted()) self->setState([] {});
    };
    // isShown() reads both sources, so both need a listener. With one missing, the strip would
    // stay as it was until something else rebuilt it.
    _listeners.push_back(BusinessState::instance().addScopedListener(redraw));
    _listeners.push_back(BusinessInvitationStrip::serverEnabled().addScopedListener(redraw));
  }
  void dispose() override { _listeners.clear(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    // This return also protects the front() call below, which is undefined on an empty list. The
    // outer padding is applied further down, so a hidden strip takes no space for it.
    if (!BusinessInvitationStripView::isShown()) return ui::SizedBox::create({});
    const std::string text = BusinessInvitationStripView::textFor(BusinessState::instance().pendingInvitations().front(),
                                                                  ui::Localizations::of(context));
    const ui::Color ink{0xFFFFFFFF};
    const ui::TextStyle style{.color = ink,
                              .fontFamily = std::string(KorvelPalette::kFontFamily),
                              .fontSize = 14,
                              .fontWeight = ui::FontWeight::w600,
                              .height = 1.25};
    // The icons and the gap take 20 + 10 + 20 = 50 of the width, and the text gets the rest. A
    // long company name wraps to a second line and is then cut with an ellipsis.
    ui::WidgetPtr row = ui::Row::create(
        {.children = {ui::Icon::create({.icon = AppIcons::business, .size = 20, .color = ink}),
                      ui::SizedBox::create({.width = 10}),
                      ui::Expanded::create({.child = ui::Text::create(
                                                {.data = text, .style = style, .maxLines = 2, .overflow = ui::TextOverflow::ellipsis})}),
                      ui::Icon::create({.icon = ui::Icons::chevronRight, .size = 20, .color = ink})}});
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    // The callback is read from the widget at the moment of the tap, so a rebuilt parent's newer
    // onOpen is the one that runs. An empty onOpen makes the tap do nothing.
    const std::function<void()> open = [weak] {
      auto me = std::static_pointer_cast<BusinessInvitationStripViewState>(weak.lock());
      if (me && me->mounted() && me->widget().props.onOpen) me->widget().props.onOpen(me->context());
    };
    ui::WidgetPtr strip = ui::Container::create(
        {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = widget().props.compact ? 7.0 : 12.0}),
         .decoration = ui::BoxDecoration{.color = ui::Color(0xCC13233F),
                                         .border = ui::Border::all({.color = ui::Color(0x664265E8)}),
                                         .borderRadius = ui::BorderRadius::circular(14)},
         .child = std::move(row)});
    // The semantics node carries the label and the tap itself, and the visible content is excluded
    // so that a screen reader does not meet the same text twice. Both paths share one handler. The
    // opaque hit test lets the gaps between icons and text take taps as well.
    return ui::Padding::create(
        {.padding = widget().props.padding,
         .child = ui::Semantics::create(
             {.container = true,
              .label = text,
              .button = true,
              .enabled = true,
              .onTap = open,
              .child = ui::ExcludeSemantics::create({.child = ui::GestureDetector::create(
                                                         {.onTap = open,
                                                          .behavior = ui::HitTestBehavior::opaque,
                                                          .child = std::move(strip)})})})});
  }

 private:
  std::vector<toolkit::async::ListenerHandle> _listeners;
};

}  // namespace

std::shared_ptr<ui::StateBase> BusinessInvitationStripView::createState() const {
  return std::make_shared<BusinessInvitationStripViewState>();
}

}  // namespace korvel::app
