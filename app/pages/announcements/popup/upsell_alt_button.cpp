/*
 * Holds the state behind the button, whose one piece of data is the loaded upsell. initState
 * starts the load, load stores the result through setState, and both build and tap work out the
 * offer afresh from that field, so a tap before the load ends uses the offer without an upsell.
 * Callbacks and the coroutine reach the state through weak pointers and check that it is still
 * mounted before they touch it.
 */
#include "app/pages/announcements/popup/upsell_alt_button.h"

#include <memory>
#include <utility>

#include "app/features/free_tier/offers/free_personal_offer.h"
#include "app/pages/announcements/sheet/notice_sheet_action.h"
#include "app/pages/announcements/sheet/notice_sheet_content.h"
#include "app/services/checkout/free_upsell_loader.h"
#include "app/services/checkout/purchase_entry.h"
#include "app/services/notifications/inbox/announcements.h"
#include "lib/text/trim.h"
#include "lib/text/url.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;
using toolkit::async::Future;
using toolkit::async::Task;

namespace {

class UpsellAltButtonState final : public ui::State<UpsellAltButton> {
 public:
  void initState() override {
    // shared_from_this needs a state owned by a shared_ptr, which createState provides with
    // make_shared.
    load(std::weak_ptr<UpsellAltButtonState>(std::static_pointer_cast<UpsellAltButtonState>(shared_from_this())))
        .ignore();
  }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    // A strong pointer in onPressed would let the button's own callback keep the state alive.
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    return detail::NoticeActionButton::create({.key = ui::ValueKey<std::string>::make(UpsellAltButton::kKey),
                                               .label = offer(context).label,
                                               .primary = false,
                                               .onPressed = [weak] {
                                                 auto self = std::static_pointer_cast<UpsellAltButtonState>(weak.lock());
                                                 if (self && self->mounted()) self->tap();
                                               }});
  }

 private:
  PersonalOffer offer(ui::BuildContext& context) const {
    const Announcement& a = widget().props.announcement;
    return personalOfferFor(ui::Localizations::of(context), _upsell, announcementUpsellAlt(a));
  }

  // The state is held weakly across the wait: a button that went keeps nothing.
  static Task<void> load(std::weak_ptr<UpsellAltButtonState> weak) {
    Future<std::optional<FreeUpsell>> loading = loadFreeUpsell();
    std::optional<FreeUpsell> upsell = co_await loading;
    // The state may have been unmounted or destroyed during the wait, so it is locked only now.
    // The function is static and therefore has no this pointer to misuse after co_await.
    std::shared_ptr<UpsellAltButtonState> back = weak.lock();
    if (!back || !back->mounted()) co_return;
    back->setState([&] { back->_upsell = std::move(upsell); });
  }

  void tap() {
    ui::BuildContext& own = context();
    // The offer, the announcement and the target screen are all taken before maybePop, because
    // closing the pop-up can unmount this state and its context.
    const PersonalOffer chosen = offer(own);
    const Announcement a = widget().props.announcement;
    if (a.id() != 0) Announcements::markClicked(a);
    Announcements::markRead(a).ignore();
    ui::BuildContext* root = noticeRootScreen();
    const NoticeScreen target = noticeScreenOf(root != nullptr ? *root : own);
    ui::Navigator::of(own).maybePop();
    // Looked up again after the pop: if the target screen has gone, no purchase entry opens.
    if (ui::BuildContext* shown = shownScreen(target)) {
      openPurchaseEntry(*shown, chosen.entry(), UpsellAltButton::kSource).ignore();
    }
  }

  std::optional<FreeUpsell> _upsell;
};

}  // namespace

std::optional<UpsellAlt> announcementUpsellAlt(const Announcement& announcement) {
  return upsellAltOf(text::Url::parse(text::trim(announcement.ctaUrl())));
}

std::shared_ptr<ui::StateBase> UpsellAltButton::createState() const { return std::make_shared<UpsellAltButtonState>(); }

}  // namespace korvel::app
