#include "app/pages/announcements/announcements_page.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pages/announcements/inbox_rows.h"
#include "app/services/api/my_api.h"
#include "app/services/notifications/change_ip_target.h"
#include "app/services/notifications/inbox_items.h"
#include "app/services/notifications/inbox_sync.h"
#include "app/services/pending_actions/change_ip_link_action.h"
#include "app/services/renewal/service_dates.h"
#include "app/utils/navigation/my_navigator.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/pressable.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/builders/keyed_subtree.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Task;

namespace {

constexpr double kUnreadDot = 8;

ui::WidgetPtr line(std::string data, ui::Color color, double size, ui::FontWeight weight, std::optional<int> maxLines) {
  return ui::Text::create({.data = std::move(data),
                           .style = ui::TextStyle{.color = color, .fontSize = size, .fontWeight = weight},
                           .maxLines = maxLines,
                           .overflow = maxLines ? std::optional(ui::TextOverflow::ellipsis) : std::nullopt});
}

ui::WidgetPtr rowView(const InboxRow& row, const std::string& date, std::function<void()> onPressed) {
  ui::WidgetList lines{line(row.title, KorvelPalette::white, 15, row.unread ? ui::FontWeight::w700 : ui::FontWeight::w500, 2)};
  if (!row.body.empty()) {
    lines.push_back(ui::SizedBox::create({.height = 4}));
    lines.push_back(line(row.body, KorvelPalette::muted, 13, ui::FontWeight::w400, 2));
  }
  lines.push_back(ui::SizedBox::create({.height = 6}));
  lines.push_back(line(date, KorvelPalette::dimCaption, 12, ui::FontWeight::w400, 1));
  // Unread: an accent dot before the texts; read: the same space left empty, so the texts
  // of both line up.
  ui::WidgetPtr marker = ui::Container::create(
      {.decoration = row.unread ? std::optional(ui::BoxDecoration{.color = KorvelPalette::accent, .shape = ui::BoxShape::circle})
                                : std::nullopt,
       .width = kUnreadDot,
       .height = kUnreadDot});
  ui::WidgetPtr card = ui::Container::create(
      {.padding = ui::EdgeInsets::all(16),
       .decoration = ui::BoxDecoration{.color = KorvelPalette::darkSurface, .borderRadius = ui::BorderRadius::circular(12)},
       .child = ui::Row::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::start,
            .children = {ui::Padding::create({.padding = ui::EdgeInsets::only({.top = 6}), .child = std::move(marker)}),
                         ui::SizedBox::create({.width = 12}),
                         ui::Expanded::create({.child = ui::Column::create(
                                                   {.crossAxisAlignment = ui::CrossAxisAlignment::start,
                                                    .children = std::move(lines)})})}})});
  return ui::KeyedSubtree::create(
      {.key = ui::ValueKey<std::string>::make(row.keyName()),
       .child = ui::Padding::create({.padding = ui::EdgeInsets::only({.bottom = 10}),
                                     .child = pressable({.onPressed = std::move(onPressed), .ringRadius = 12}, std::move(card))})});
}

class AnnouncementsPageState final : public ui::State<AnnouncementsPage> {
 public:
  void initState() override {
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    auto redraw = [weak] {
      if (auto self = weak.lock(); self && self->mounted()) self->setState();
    };
    _itemsListener = InboxItems::changes().addScopedListener(redraw);
    _accountListener = MyAPI::accountRevision().addScopedListener(redraw);
    refresh(std::static_pointer_cast<AnnouncementsPageState>(shared_from_this())).ignore();
  }

  void dispose() override {
    _itemsListener.reset();
    _accountListener.reset();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
    const std::vector<InboxRow> rows = inboxRows(InboxItems::announcements(), InboxItems::notifications());
    ui::WidgetPtr content;
    if (!rows.empty()) {
      const std::string locale = serviceDateLocale(texts);
      ui::WidgetList views;
      views.reserve(rows.size());
      const std::weak_ptr<ui::StateBase> weak = weak_from_this();
      for (const InboxRow& row : rows) {
        views.push_back(rowView(row, formatServiceDate(row.at, locale), [weak, row] {
          if (auto self = std::static_pointer_cast<AnnouncementsPageState>(weak.lock())) self->open(row);
        }));
      }
      content = ui::ListView::create({.key = ui::ValueKey<std::string>::make(AnnouncementsPage::kListKey),
                                      .padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
                                      .children = std::move(views)});
    } else if (_refreshing) {
      content = ui::Center::create({.child = PrimaryLoading::create({})});
    } else {
      content = ui::Center::create(
          {.child = ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 32}),
                                         .child = BodySimpleText::create({.key = ui::ValueKey<std::string>::make(AnnouncementsPage::kEmptyKey),
                                                                          .text = texts.tr("announcements_empty"),
                                                                          .color = KorvelPalette::dimCaption})})});
    }
    return PrimaryBackground::create(
        {.type = BgType::simple,
         .child = ui::Column::create(
             {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
              .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("announcements_title")})}),
                           ui::Expanded::create({.child = std::move(content)})}})});
  }

 private:
  static Task<> refresh(std::shared_ptr<AnnouncementsPageState> self) {
    self->_refreshing = true;
    toolkit::async::Future<void> refreshing = InboxSync::refresh();
    co_await refreshing;
    if (!self->mounted()) co_return;
    self->setState([&] { self->_refreshing = false; });
  }

  // Shows the item's text, or follows its change-IP link into the change-of-IP flow; an
  // unread item is marked read meanwhile (the list redraws when the backend took the mark).
  void open(const InboxRow& row) {
    if (row.unread) InboxItems::markRead(row.kind, row.id).ignore();
    if (const std::optional<std::string> target = change_ip_target::changeIpLinkTarget(row.link)) {
      openChangeIpFromLink(*target).ignore();
      return;
    }
    announcements_page::showNotificationText(context(), row.body, row.title, row.noticeKind, time::toWallTime(row.at))
        .ignore();
  }

  bool _refreshing = false;
  toolkit::async::ListenerHandle _itemsListener;
  toolkit::async::ListenerHandle _accountListener;
};

}  // namespace

std::shared_ptr<ui::StateBase> AnnouncementsPage::createState() const {
  return std::make_shared<AnnouncementsPageState>();
}

toolkit::async::Future<std::any> AnnouncementsPage::open(ui::NavigatorState& navigator) {
  return navigator.push(MyNavigator::rightRoute(kRouteName, AnnouncementsPage::create({})));
}

}  // namespace korvel::app

namespace korvel::app::announcements_page {

namespace ui = toolkit::ui;

toolkit::async::Future<void> showNotificationText(ui::BuildContext& context, std::string body, std::string title,
                                                  std::string /*kind*/, std::optional<time::WallTime> /*time*/) {
  return showAppConfirmDialog(context, {.title = std::move(title),
                                        .message = std::move(body),
                                        .confirmText = ui::Localizations::of(context).tr("close"),
                                        .confirmKey = ui::ValueKey<std::string>::make(kNoticeCloseKey),
                                        .showCancel = false})
      .then([](const std::optional<bool>&) {});
}

}  // namespace korvel::app::announcements_page
