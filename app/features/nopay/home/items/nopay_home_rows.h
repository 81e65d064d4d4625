#pragma once

// The test drive's rows in the home page's sheets:
// - NopayStartRow: a guest's offer, the big start button with its caption;
// - NopayTrialLocationRow: the tested place while the test drive picks, runs or holds the
//   tunnel off (flag, country, city, the pair's entry, the minutes or the end time), with a
//   gear for its settings;
// - NopaySignedInHeading: the tested country over that row in a signed-in user's services
//   sheet, with its city and the pair's entry under it.

#include <functional>
#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "lib/time/local_time.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayStartRowProps {
  toolkit::ui::KeyRef key;
  std::int64_t minutes = 10;
  std::function<void()> onTap;
  // None: the row's own wording ("start_button", and "start_caption" with the minutes).
  std::optional<std::string> title;
  std::optional<std::string> caption;
  // None: a bolt.
  std::optional<toolkit::ui::IconData> icon;
};

class NopayStartRow final
    : public toolkit::ui::PropsWidget<NopayStartRow, toolkit::ui::StatelessWidget, NopayStartRowProps> {
 public:
  static constexpr const char* kKey = "nopay-start-row";
  static constexpr double kMaxWidth = 420;
  static constexpr double kHeight = 56;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// What the trial row shows, chosen from the view: the place (while picking and the view's
// exit has no name yet, the pick's exit), its lines, the flag and the trailing text.
struct NopayTrialRowLines {
  std::string title;
  std::optional<std::string> subtitle;
  std::optional<std::string> entryLine;
  // The place's code in lower case, only when it has exactly two letters.
  std::optional<std::string> flag;
  std::optional<std::string> tail;

  friend bool operator==(const NopayTrialRowLines&, const NopayTrialRowLines&) = default;
};

NopayTrialRowLines nopayTrialRowLines(const NopayHomeView& view, const toolkit::l10n::Localizations& texts,
                                      const time::UtcOffsetAt& offset = time::processUtcOffset);

struct NopayTrialLocationRowProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
  std::function<void()> onTap;
  std::function<void()> onGear;
};

class NopayTrialLocationRow final
    : public toolkit::ui::PropsWidget<NopayTrialLocationRow, toolkit::ui::StatelessWidget,
                                      NopayTrialLocationRowProps> {
 public:
  static constexpr const char* kKey = "nopay-trial-row";
  static constexpr const char* kGearAsset = "assets/images/buttons/home/settings.png";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct NopaySignedInHeadingProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
};

// The heading's second line: the exit's city and, for a pair, the entry; empty when neither.
std::string nopaySignedInSubline(const NopayHomeView& view, const toolkit::l10n::Localizations& texts);

class NopaySignedInHeading final
    : public toolkit::ui::PropsWidget<NopaySignedInHeading, toolkit::ui::StatelessWidget, NopaySignedInHeadingProps> {
 public:
  static constexpr const char* kKey = "nopay-signed-in-heading";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
