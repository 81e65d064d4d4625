/*
 * Turns a notice and the entry options into the words, icon and colour to show for it. The icon,
 * the colour and the texts are each picked by a separate switch over the notice, so a new notice
 * has to be considered in all three. The texts come from the given localizations, with dates and
 * numbers formatted beforehand and put in as strings. A date or speed the options lack becomes an
 * empty string or a default, and nothing is remembered between calls.
 */
#include "app/features/pair_entry/pair_entry_notice_texts.h"

#include <chrono>

#include "app/utils/dates/service_dates.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/service_status_colors.h"
#include "platform/toolkit/l10n/date_skeleton.h"

namespace korvel::app {

namespace {

// The instant's date in local time, the medium service date of the texts' locale.
std::string entryDate(const std::optional<time::MicroTime>& at, const toolkit::l10n::Localizations& texts) {
  // An absent instant gives an empty string, which the grace title then takes as its date.
  return at ? formatServiceDate(*at, serviceDateLocale(texts)) : std::string();
}

// Abbreviated month and day in local time.
std::string shortDate(const std::optional<time::MicroTime>& at, const toolkit::l10n::Localizations& texts,
                      const time::UtcOffsetAt& offset) {
  if (!at) return std::string();
  // The offset is asked for at the instant itself and not at the present moment, so a date beyond
  // a clock change is shown with the offset of its own day.
  const time::WallTime wall = std::chrono::time_point_cast<time::Duration>(*at);
  const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(offset(wall));
  return toolkit::l10n::formatDateSkeleton(*at, serviceDateLocale(texts), "MMMd", minutes);
}

// Words the title by the days the trial has left: below one is today, one is tomorrow, and from
// two on the plural is used.
std::string remindTitle(const EntryOptions& options, time::WallTime now, const toolkit::l10n::Localizations& texts,
                        const time::UtcOffsetAt& offset) {
  const std::optional<EntryTrial> trial = options.currentEntry ? options.currentEntry->trial : std::nullopt;
  // Without a trial record the count is taken as 1, so the title reads as tomorrow.
  const std::int64_t days = trial ? trial->daysLeft(now, offset) : 1;
  if (days < 1) return texts.tr("pe_remind_today");
  if (days == 1) return texts.tr("pe_remind_tomorrow");
  // The number goes in twice: as a value it selects the language's plural form, and as the count
  // argument it is the text filled in.
  return texts.plural("pe_remind_days", static_cast<double>(days), {{"count", std::to_string(days)}});
}

}  // namespace

std::int64_t pairEntryFreeSpeedMbps(const EntryOptions& options) {
  // The test is for presence, not for size, so a stored limit of 0 is returned as 0 and does not
  // fall through to the free option.
  if (options.currentEntry && options.currentEntry->speedLimitMbps) return *options.currentEntry->speedLimitMbps;
  if (const std::optional<EntryOption> free = options.option(EntryKind::free); free && free->speedLimitMbps) {
    return *free->speedLimitMbps;
  }
  return 10;
}

PairEntryNoticeTexts pairEntryNoticeTexts(PairEntryNotice notice, const EntryOptions& options, time::WallTime now,
                                          const toolkit::l10n::Localizations& texts, const time::UtcOffsetAt& offset) {
  const std::optional<CurrentEntry>& current = options.currentEntry;
  // The switch has no default, so a compiler that checks enum switches can point out a notice left
  // without texts. Such a value would reach the end and give empty strings and no button.
  switch (notice) {
    case PairEntryNotice::switching: return {texts.tr("pe_switching_title"), texts.tr("pe_switching_preparing"), std::nullopt};
    case PairEntryNotice::provisioning: return {texts.tr("pe_prov_title"), texts.tr("pe_prov_body"), std::nullopt};
    case PairEntryNotice::trialPending: return {texts.tr("pe_pending_title"), texts.tr("pe_pending_body"), std::nullopt};
    // The title names the end date itself, while the reminder below counts the days to it. A
    // missing current entry or trial record leaves the date empty.
    case PairEntryNotice::trial: {
      const std::optional<time::MicroTime> until =
          current && current->trial ? std::optional<time::MicroTime>(current->trial->until) : std::nullopt;
      return {texts.tr("pe_remind_date", {{"date", shortDate(until, texts, offset)}}), texts.tr("pe_trial_body"),
              texts.tr("pe_trial_button")};
    }
    case PairEntryNotice::trialRemind:
      return {remindTitle(options, now, texts, offset), texts.tr("pe_remind_body"), texts.tr("pe_trial_button")};
    // The title is fixed to today whatever the trial record says; it is not worked out from the
    // days left.
    case PairEntryNotice::trialLastDay:
      return {texts.tr("pe_remind_today"), texts.tr("pe_last_body"), texts.tr("pe_trial_button")};
    case PairEntryNotice::freeEntry:
      return {texts.tr("pe_free_title", {{"mbps", std::to_string(pairEntryFreeSpeedMbps(options))}}),
              texts.tr("pe_free_body"), texts.tr("pe_free_button")};
    case PairEntryNotice::freeSwitching: return {texts.tr("pe_freesw_title"), texts.tr("pe_freesw_body"), std::nullopt};
    case PairEntryNotice::grace:
      return {texts.tr("pe_grace_title", {{"date", entryDate(current ? current->holdUntil : std::nullopt, texts)}}),
              texts.tr("pe_grace_body"), texts.tr("pe_gone_button")};
    case PairEntryNotice::directFallback:
      return {texts.tr("pe_direct_title"), texts.tr("pe_direct_body"), texts.tr("pe_gone_button")};
  }
  return {};
}

toolkit::ui::IconData pairEntryNoticeIcon(PairEntryNotice notice) {
  switch (notice) {
    case PairEntryNotice::trial:
    case PairEntryNotice::trialRemind: return AppIcons::hourglassTop;
    case PairEntryNotice::trialLastDay: return AppIcons::timerOutlined;
    case PairEntryNotice::provisioning: return AppIcons::cloudSync;
    case PairEntryNotice::trialPending: return AppIcons::powerSettingsNew;
    case PairEntryNotice::switching:
    case PairEntryNotice::freeSwitching: return AppIcons::swapHoriz;
    case PairEntryNotice::grace: return AppIcons::pauseCircleOutline;
    case PairEntryNotice::directFallback: return AppIcons::linkOff;
    case PairEntryNotice::freeEntry: return AppIcons::speed;
  }
  return AppIcons::hourglassTop;
}

toolkit::ui::Color pairEntryNoticeAccent(PairEntryNotice notice) {
  switch (notice) {
    case PairEntryNotice::trialLastDay:
    case PairEntryNotice::grace:
    case PairEntryNotice::directFallback: return ServiceStatusColors::suspended;
    case PairEntryNotice::freeEntry: return ServiceStatusColors::active;
    // Any notice not listed takes the accent colour, so a new one gets it silently, without the
    // hint an enum switch lacking a default can give.
    default: return KorvelPalette::accent;
  }
}

}  // namespace korvel::app
