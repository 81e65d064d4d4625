#pragma once

// ReferralPageState: the state of the referral page. It keeps the last summary loaded or
// saved with the three history lists, whether web checkout was allowed at the last load, the
// load's and the actions' error and success notice, the two invite settings while they are
// saved (shown at once, rolled back when refused), the monthly prices for the plan tiles, the
// free-invite flag, the history tab and the share-sheet guard.
//
// `_load` is the page's only reload: at start, as the error state's retry, by pulling the
// list, and after every action that changed something on the backend. Overlapping loads are
// not cancelled; the last to finish wins. Every step stops once the page is gone.
//
// Its build is in view/referral_page_view.cpp, the loads in referral_page_load.cpp, the
// invite actions in referral_invite_actions.cpp and the money actions in
// referral_money_actions.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/pages/settings/referral/invite/invite_tariff_options.h"
#include "app/pages/settings/referral/referral_page.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/checkout/referral/invite_tariff_prices.h"
#include "app/services/checkout/referral/referral_entries.h"
#include "app/services/checkout/referral/referral_summary.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app::detail {

class ReferralPageState final : public toolkit::ui::State<ReferralPage> {
 public:
  using Weak = std::weak_ptr<ReferralPageState>;
  using Task = toolkit::async::Task<>;

  // The history tabs, in their order.
  static constexpr const char* kTabs[3] = {"people", "rewards", "payouts"};

  void initState() override;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override;

  std::shared_ptr<ReferralPageState> self() { return std::static_pointer_cast<ReferralPageState>(shared_from_this()); }

  // Loading (referral_page_load.cpp).
  static Task _load(Weak weak);
  static Task _loadPrices(Weak weak);
  static Task _loadFreeInvite(Weak weak);
  // A tap on a tab: selects it and records the change.
  void _selectTab(int tab);

  // The invite card (referral_invite_actions.cpp).
  static Task _toggleInviteePromo(Weak weak, bool on);
  static Task _selectInvitePlan(Weak weak, InviteTariff tariff);
  // After an invite setting's save: the summary it answered, or a reload, or the refusal;
  // `settle` then clears the setting's pending state.
  static Task _finishSave(Weak weak, DataOrFailure<ReferralSummary> answer,
                          std::function<void(ReferralPageState&)> settle);
  static Task _copy(Weak weak, std::string text, std::string noticeKey, std::string target);
  static Task _share(Weak weak);
  void _showQr();
  // The plan selected now: the one being saved, else the summary's.
  std::optional<std::string> _selectedPlan() const;

  // The money card and the payouts (referral_money_actions.cpp).
  static Task _openPayout(Weak weak);
  static Task _spendOnServices(Weak weak);
  static Task _cancelPayout(Weak weak, ReferralPayout payout);
  void _resumeReserved(const std::string& paymentUrl);

  std::optional<ReferralSummary> _summary;
  std::vector<ReferralPerson> _people;
  std::vector<ReferralReward> _rewards;
  std::vector<ReferralPayout> _payouts;
  bool _loading = true;
  bool _checkoutAllowed = false;
  std::optional<std::string> _error;
  std::optional<std::string> _notice;
  std::optional<bool> _promoOverride;
  bool _promoSaving = false;
  std::optional<std::string> _planOverride;
  bool _planSaving = false;
  std::optional<InviteTariffPrices> _prices;
  int _tab = 0;
  bool _freeInvite = false;
  bool _sharing = false;
  // Why the last share did not reach a share sheet; shown beside the share button, where the
  // user is looking, rather than among the page's banners further down.
  std::optional<std::string> _shareError;
  // Payouts whose cancellation is in flight: a second tap sends nothing.
  std::set<std::int64_t> _cancelling;

 private:
  static Task _shareOnce(Weak weak);
  // A refused setting save: a snack bar with the failure's message.
  void _saveRefused(const std::string& message);
};

}  // namespace korvel::app::detail
