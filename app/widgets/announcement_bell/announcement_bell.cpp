#include "app/widgets/announcement_bell/announcement_bell.h"

#include <memory>

#include "app/services/api/my_api.h"
#include "app/services/notifications/inbox/inbox_unread.h"
#include "app/utils/navigation/app_routes.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/pressable.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

constexpr ui::Color kBadgeRed{0xFFE53935};
constexpr double kBadgeHeight = 16;
constexpr double kBadgeInset = 6;

ui::WidgetPtr badge(const std::string& text) {
  return ui::Container::create(
      {.key = ui::ValueKey<std::string>::make(AnnouncementBell::kBadgeKey),
       .alignment = ui::Alignment::center,
       .padding = ui::EdgeInsets::symmetric({.horizontal = 4}),
       .decoration = ui::BoxDecoration{.color = kBadgeRed, .borderRadius = ui::BorderRadius::circular(kBadgeHeight / 2)},
       .constraints = ui::BoxConstraints{.minWidth = kBadgeHeight, .minHeight = kBadgeHeight, .maxHeight = kBadgeHeight},
       .child = ui::Text::create({.data = text,
                                  .style = ui::TextStyle{.color = ui::Color(0xFFFFFFFF),
                                                         .fontSize = 10,
                                                         .fontWeight = ui::FontWeight::w700,
                                                         .height = 1}})});
}

class AnnouncementBellState final : public ui::State<AnnouncementBell> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto redraw = [weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    };
    _accountListener = MyAPI::accountRevision().addScopedListener(redraw);
    _unreadListener = inboxUnreadListenable().addScopedListener(redraw);
  }

  void dispose() override {
    _accountListener.reset();
    _unreadListener.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    if (!MyAPI::hasAccessToken()) return ui::SizedBox::shrink();
    const std::string tooltip = ui::Localizations::of(context).tr("announcements_title");
    ui::WidgetList layers{ui::Center::create(
        {.child = ui::Icon::create({.icon = AppIcons::bell, .size = 24, .color = ui::Color(0xFFFFFFFF)})})};
    if (const std::optional<std::string> count = AnnouncementBell::badgeText(currentInboxUnread())) {
      // The badge sits at the bell's upper right in either reading direction.
      layers.push_back(ui::Positioned::create({.top = kBadgeInset, .right = kBadgeInset, .child = badge(*count)}));
    }
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetPtr face = ui::SizedBox::create(
        {.width = AnnouncementBell::kSide,
         .height = AnnouncementBell::kSide,
         .child = ui::Stack::create({.fit = ui::StackFit::expand, .clipBehavior = ui::Clip::none, .children = std::move(layers)})});
    return ui::Tooltip::create(
        {.key = ui::ValueKey<std::string>::make(AnnouncementBell::kButtonKey),
         .message = tooltip,
         .excludeFromSemantics = true,
         .child = pressable({.onPressed = [weak] {
                               auto self = weak.lock();
                               if (!self || !self->mounted()) return;
                               AppRoutes::push(ui::Navigator::of(self->context()), app_route::announcements).ignore();
                             },
                             .ringRadius = AnnouncementBell::kSide / 2,
                             .semanticLabel = tooltip},
                            std::move(face))});
  }

 private:
  toolkit::async::ListenerHandle _accountListener;
  toolkit::async::ListenerHandle _unreadListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> AnnouncementBell::createState() const { return std::make_shared<AnnouncementBellState>(); }

std::optional<std::string> AnnouncementBell::badgeText(int unread) {
  if (unread <= 0) return std::nullopt;
  if (unread >= 10) return std::string("9+");
  return std::to_string(unread);
}

}  // namespace korvel::app
