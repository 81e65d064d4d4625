/*
 * Draws the administrators' replies as a list of tappable rows and opens one in full on a tap. The
 * state object listens to BusinessState and rebuilds on each announcement, reading the replies
 * afresh instead of keeping a copy. A tap leads from the row to the dialog, and the dialog's
 * closing leads to markReplyRead. The row's new look is not set here: it appears when
 * BusinessState announces replies whose read flag has changed. Rows and dialog take their text
 * from the same bodyOf, so they agree on odd or missing bodies.
 */
#include "app/features/business/business_reply_notices.h"

#include <any>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/business/business_state.h"
#include "app/widgets/app_icons.h"
#include "app/localization/company_wording.h"
#include "app/widgets/korvel_palette.h"
#include "lib/json/members.h"
#include "lib/json/value_text.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// The icon of a reply not yet read.
constexpr ui::Color kUnreadGreen{0xFF3DDC84};

// Shared by the rows and the dialog, so that their texts differ only in colour, size and weight.
ui::TextStyle replyStyle(ui::Color colour, double size, ui::FontWeight weight) {
  return ui::TextStyle{.color = colour,
                       .fontFamily = std::string(KorvelPalette::kFontFamily),
                       .fontSize = size,
                       .fontWeight = weight,
                       .height = 1.25};
}

// The whole reply; closed by its button or otherwise, the reply is marked read (a failure
// of that is ignored: the reply stays unread until a later load says otherwise).
void openReply(ui::BuildContext& context, const json::Json& reply) {
  const CompanyWording words;
  const std::string body = BusinessReplyNotices::bodyOf(reply);
  const json::Json* id = json::presentMember(reply, "id");
  // Taken as text before the dialog opens, so marking the reply read does not depend on the reply
  // object still being there. A numeric id 17 becomes "17"; a reply without an id gives an empty
  // string.
  const std::string replyId = id != nullptr ? json::valueText(*id) : std::string();
  // The future of showDialog completes however the dialog was closed, which is why the marking
  // hangs on it and not on the close button. The builder captures the wording and body by value
  // because it runs after this function may have returned.
  ui::showDialog(
      context,
      {.builder =
           [words, body](ui::BuildContext& dialog) {
             // The close handler copies this pointer; capturing the parameter by reference would
             // leave it tied to a call that has ended. It is the dialog's own context, so the
             // route looked up from it is the dialog's.
             ui::BuildContext* at = &dialog;
             return ui::AlertDialog::create(
                 {.key = ui::ValueKey<std::string>::make(BusinessReplyNotices::kDialogKey),
                  .title = ui::Text::create({.data = words.pick("Ответ администратора", "Administrator reply"),
                                             .style = replyStyle(KorvelPalette::white, 19, ui::FontWeight::w700),
                                             .textDirection = CompanyWording::kDirection}),
                  .content = ui::Text::create(
                      {.data = body, .style = replyStyle(KorvelPalette::white, 14.5, ui::FontWeight::w500)}),
                  .actions = {ui::TextButton::create(
                      {.key = ui::ValueKey<std::string>::make(BusinessReplyNotices::kCloseKey),
                       .onPressed =
                           [at] {
                             if (!at->mounted()) return;
                             ui::ModalRoute* route = ui::ModalRoute::of(*at);
                             // Pops only while the dialog is the top route. Otherwise, as when a
                             // second press comes while it is already closing, the pop could take
                             // away the page beneath.
                             if (route == nullptr || route->isCurrent()) ui::Navigator::of(*at).pop();
                           },
                       .style = {.foregroundColor = KorvelPalette::accent},
                       .child = ui::Text::create({.data = words.pick("Закрыть", "Close"),
                                                  .style = replyStyle(KorvelPalette::accent, 15, ui::FontWeight::w700),
                                                  .textDirection = CompanyWording::kDirection})})},
                  .backgroundColor = KorvelPalette::darkSurface});
           }})
      .then([replyId](const std::any&) { BusinessState::instance().markReplyRead(replyId).ignore(); })
      .ignore();
}

// Builds one row from the inside out: the two texts, the bordered card around them, then the tap
// area and the key. The index serves only as a substitute for a missing id.
ui::WidgetPtr replyRow(ui::BuildContext& context, const json::Json& reply, std::size_t index,
                       const std::string& title) {
  const json::Json* id = json::presentMember(reply, "id");
  // Keyed by id, a row keeps its identity when the list changes order: id 17 gives
  // "business-reply-17". Without an id the position is used, so the third reply gives
  // "business-reply-2", and that key moves with the order.
  const std::string rowKey =
      std::string(BusinessReplyNotices::kRowKeyPrefix) + (id ? json::valueText(*id) : std::to_string(index));
  const std::string body = BusinessReplyNotices::bodyOf(reply);
  const bool read = BusinessReplyNotices::isRead(reply);
  // The title is built-in wording and states its text direction; the body is what the
  // administrator wrote and is given none here.
  ui::WidgetPtr texts = ui::Column::create(
      {.mainAxisSize = ui::MainAxisSize::min,
       .crossAxisAlignment = ui::CrossAxisAlignment::start,
       .children = {ui::Text::create({.data = title,
                                      .style = replyStyle(KorvelPalette::white, 14, ui::FontWeight::w700),
                                      .textDirection = CompanyWording::kDirection}),
                    ui::SizedBox::create({.height = 2}),
                    ui::Text::create({.data = body,
                                      .style = replyStyle(KorvelPalette::caption, 13, ui::FontWeight::w500),
                                      .maxLines = 2,
                                      .overflow = ui::TextOverflow::ellipsis})}});
  // The read flag drives both the border and the icon, so they must change together. The Expanded
  // gives the texts the width left beside the icon and its gap, which bounds the lines that the
  // ellipsis cuts.
  ui::WidgetPtr card = ui::Container::create(
      {.padding = ui::EdgeInsets::symmetric({.horizontal = 14, .vertical = 10}),
       .decoration =
           ui::BoxDecoration{.color = KorvelPalette::darkSurface,
                             .border = ui::Border::all({.color = read ? KorvelPalette::dimCaption.withAlpha(0x55)
                                                                      : kUnreadGreen.withAlpha(0x88)}),
                             .borderRadius = ui::BorderRadius::circular(14)},
       .child = ui::Row::create(
           {.children = {
                ui::Icon::create(
                    {.icon = AppIcons::supportAgent, .size = 22, .color = read ? KorvelPalette::muted : kUnreadGreen}),
                ui::SizedBox::create({.width = 12}), ui::Expanded::create({.child = std::move(texts)})}})});
  // The tap handler holds its own copy of the reply, because BusinessState may replace its list
  // while the row is on screen. Opaque hit testing makes the whole card react, including the gaps
  // between icon and texts. The key sits on the outermost widget, the one that is a direct child
  // of the column.
  return ui::Padding::create(
      {.key = ui::ValueKey<std::string>::make(rowKey),
       .padding = ui::EdgeInsets::only({.bottom = 8}),
       .child = ui::Semantics::create(
           {.container = true,
            .button = true,
            .child = ui::GestureDetector::create({.onTap = [&context, reply] { openReply(context, reply); },
                                                  .behavior = ui::HitTestBehavior::opaque,
                                                  .child = std::move(card)})})});
}

// Holds nothing but its subscription; what it shows is read from BusinessState in each build.
class BusinessReplyNoticesState final : public ui::State<BusinessReplyNotices> {
 public:
  void initState() override {
    // A weak pointer, so the subscription does not keep the state alive. It is taken here because
    // weak_from_this yields nothing during construction, before a shared_ptr owns the object.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = BusinessState::instance().addScopedListener([weak] {
      // The empty change only asks for a rebuild, as the data lives in BusinessState. The mounted
      // check covers an announcement that arrives when the object still exists but has left the
      // tree.
      if (auto self = weak.lock(); self && self->mounted()) self->setState([] {});
    });
  }
  // Ends the subscription when the widget leaves the tree, without waiting for the last shared_ptr
  // to go.
  void dispose() override { _listener.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const std::vector<json::Json>& replies = BusinessState::instance().companyNotifications();
    // Returns before the padding is applied, so an inbox without replies shows no gap at the top.
    if (replies.empty()) return ui::SizedBox::create({.width = 0, .height = 0});
    const std::string title = CompanyWording{}.pick("Ответ администратора компании", "Company administrator reply");
    ui::WidgetList rows;
    for (std::size_t i = 0; i < replies.size(); ++i) rows.push_back(replyRow(context, replies[i], i, title));
    // The padding lies outside the height limit, so the 160 covers the rows alone. The column
    // takes its minimum height: a short list stays as tall as its rows, and only a taller one
    // scrolls.
    return ui::Padding::create(
        {.padding = widget().props.padding,
         .child = ui::ConstrainedBox::create(
             {.key = ui::ValueKey<std::string>::make(BusinessReplyNotices::kListKey),
              .constraints = {.maxHeight = BusinessReplyNotices::kMaxHeight},
              .child = ui::SingleChildScrollView::create(
                  {.child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                .children = std::move(rows)})})})});
  }

 private:
  toolkit::async::ListenerHandle _listener;
};

}  // namespace

// A missing "data", or one that is not an object, gives the same empty text as a missing body. A
// body holding the number 5 gives "5".
std::string BusinessReplyNotices::bodyOf(const json::Json& reply) {
  const json::Json* data = json::objectMember(reply, "data");
  const json::Json* body = data != nullptr ? json::presentMember(*data, "body") : nullptr;
  return body != nullptr ? json::valueText(*body) : std::string();
}

// Anything short of a readable true counts as unread, so a reply without "data" or without the
// flag shows the green icon.
bool BusinessReplyNotices::isRead(const json::Json& reply) {
  const json::Json* data = json::objectMember(reply, "data");
  return data != nullptr && json::booleanMember(*data, "read").value_or(false);
}

// Has to create the state through a shared_ptr, since initState relies on weak_from_this.
std::shared_ptr<ui::StateBase> BusinessReplyNotices::createState() const {
  return std::make_shared<BusinessReplyNoticesState>();
}

}  // namespace korvel::app
