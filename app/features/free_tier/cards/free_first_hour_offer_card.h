#pragma once

// FreeFirstHourOfferCard: the discount offer of the first 24 hours on the free tier, with a
// countdown to its end. While shown it redraws every second on the event loop, reading the
// clock afresh each time; once the offer has ended it shows nothing. The timer ends with the
// card.
//
//   if (auto deadline = freeFirstHourOfferDeadline(limits, upsell, now))
//     FreeFirstHourOfferCard::create({.deadline = *deadline, .onPersonal = buy, .onShared = share,
//                                     .promoCode = code, .discountPct = pct, .upsell = upsell})

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/free_tier/free_upsell.h"
#include "lib/time/clock.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

// The personal plan's 20 % code the free offers name when they are given none, and the code
// of 25 % off a year named among the upsell card's selling points.
inline constexpr const char* kFreeDefaultPromoCode = "START20";
inline constexpr std::int64_t kFreeDefaultDiscountPct = 20;
inline constexpr const char* kFreeAnnualPromoCode = "YEAR25";

// HH:MM:SS of the whole seconds left, clamped to 0 … 24:00:00.
std::string freeOfferCountdown(time::Duration remaining);

// The card's texts at one moment: empty `countdown` when less than a second is left.
struct FreeFirstHourTexts {
  std::string badge;
  std::string title;
  std::string body;
  std::string personal;
  std::string countdown;
  // At least 23 hours left: the first hour of the 24.
  bool firstHour = false;
};

struct FreeFirstHourOfferCardProps {
  toolkit::ui::KeyRef key;
  time::WallTime deadline{};
  std::function<void()> onPersonal;
  std::function<void()> onShared;
  // Empty: the default personal code.
  std::string promoCode;
  // Below 1: 20.
  std::int64_t discountPct = 0;
  std::optional<FreeUpsell> upsell;
};

// The texts for `languageCode` ("ru", "zh", else English) with `remaining` until the deadline;
// none when less than one whole second remains.
std::optional<FreeFirstHourTexts> freeFirstHourTexts(const toolkit::l10n::Localizations& texts,
                                                     const FreeFirstHourOfferCardProps& props,
                                                     time::Duration remaining);

class FreeFirstHourOfferCard final
    : public toolkit::ui::PropsWidget<FreeFirstHourOfferCard, toolkit::ui::StatefulWidget,
                                      FreeFirstHourOfferCardProps> {
 public:
  static constexpr const char* kKey = "free-first-hour-offer-card";
  static constexpr const char* kPersonalKey = "free-first-hour-personal";
  static constexpr const char* kSharedKey = "free-first-hour-shared";
  static constexpr std::chrono::seconds kTick{1};
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
