// What the notifications page draws: the top bar, then a loading indicator or the one
// scrolling column of banner, cards, test button, planned count, note and error line.

#include <string>
#include <utility>
#include <vector>

#include "app/features/notifications_settings/notifications_fixed_texts.h"
#include "app/features/notifications_settings/notifications_page_state.h"
#include "app/features/notifications_settings/notifications_rows.h"
#include "app/services/notifications/scheduler/reminder_scheduler.h"
#include "app/widgets/indicators.h"
#include "app/widgets/korvel_app_bar.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/notice_impression.h"
#include "app/widgets/primary_background.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app::notifications_page {

namespace ui = toolkit::ui;

namespace {

// The order here is the order of the rows on screen. Each category's name also forms its switch
// key and its two translation keys, so a new entry needs texts under
// "notifications_cat_<name>_title" and "_desc".
const std::vector<ReminderCategory> kCategories = {ReminderCategory::onboarding, ReminderCategory::checkout,
                                                   ReminderCategory::renewal, ReminderCategory::reengagement};
// The position in this list is the segment's index: build() creates the segments from it one for
// one, and the pick callback turns a tapped index back into a value through the same list.
const std::vector<ReminderFrequency> kFrequencies = {ReminderFrequency::rare, ReminderFrequency::normal,
                                                     ReminderFrequency::frequent};

constexpr ui::Color kGranted{0xFF4CC38A};

// Gives the translation key for the status line. Unknown leaves the switch and shares the final
// return with any value outside the enum; having no default lets a compiler warn when an
// enumerator is added.
std::string permissionKey(NotificationPermission permission) {
  switch (permission) {
    case NotificationPermission::granted:
      return "notifications_permission_granted";
    case NotificationPermission::denied:
      return "notifications_permission_denied";
    case NotificationPermission::unknown:
      break;
  }
  return "notifications_permission_unknown";
}

}  // namespace

// Builds the whole page anew from the current fields and changes none of them itself. The
// callbacks it hands out go to _update or to one of the other operations.
ui::WidgetPtr NotificationsPageState::build(ui::BuildContext& context) {
  const toolkit::l10n::Localizations& texts = ui::Localizations::of(context);
  // Held weakly because the widgets keep these callbacks; a strong pointer would let a widget keep
  // the state alive after the page is gone.
  const std::weak_ptr<NotificationsPageState> weak = self();
  // Runs `action` on the page while it is shown.
  auto onPage = [weak](auto action) {
    // Wraps an action so that it can be handed out as a callback with any arguments: a switch
    // passes a bool, the segments an int, a button nothing. The lock keeps the state alive for the
    // length of the call, and the mounted check drops a tap that arrives after the page has been
    // removed.
    return [weak, action](auto&&... args) {
      if (const auto page = weak.lock(); page && page->mounted()) action(*page, args...);
    };
  };

  ui::WidgetPtr body;
  // While loading, _settings may hold only defaults, for example just after an account change, so
  // no switch is drawn from it.
  if (_loading) {
    body = ui::Center::create({.child = PrimaryLoading::create({})});
  } else {
    const NotificationSettings& s = _settings;
    // Gates the categories, the frequency and the quiet hours: when false, their callbacks stay
    // empty and the controls are drawn dimmed, yet they still show the stored choices.
    const bool on = s.enabled();
    ui::WidgetList column;

    // 1. The free plan's condition.
    if (_showFreeConditionBanner()) {
      // Computed once and given to both the texts and the banner, so that wording and colours
      // cannot disagree. The banner can be visible with the condition met, for example while a
      // free tunnel runs and everything is on.
      const bool met = _freeConditionMet(s, _permission);
      FreeBannerTexts banner = freeBannerTexts(texts.languageCode(), met);
      column.push_back(freeConditionBanner(
          {.conditionMet = met,
           .badge = std::move(banner.badge),
           .headline = std::move(banner.headline),
           .explanation = std::move(banner.explanation),
           .button = std::move(banner.button),
           .onEnableAll = onPage([](NotificationsPageState& page) { page._enableAllForFree(); })}));
    }

    // 2. The master and e-mail switches (always enabled).
    const EmailSwitchTexts email = emailSwitchTexts(texts.languageCode());
    column.push_back(card(
        {switchRow({.key = NotificationsPage::kMasterKey,
                    .title = texts.tr("notifications_master_title"),
                    .description = texts.tr("notifications_master_desc"),
                    .value = on,
                    .onChanged = onPage([](NotificationsPageState& page, bool v) {
                      // Starts from the page's settings at the moment of the tap, not from the
                      // values drawn, so a change made since this build is not overwritten by an
                      // older copy.
                      page._update(page._settings.copyWith({.enabled = v}));
                    })}),
         switchRow({.key = NotificationsPage::kEmailKey,
                    .title = email.title,
                    .description = email.description,
                    .value = s.emailEnabled(),
                    .onChanged = onPage([](NotificationsPageState& page, bool v) {
                      page._update(page._settings.copyWith({.emailEnabled = v}));
                    })})}));

    // 3. The permission as the desktop's notification service answers it.
    ui::WidgetList status;
    // The tick and its gap are added only for a granted permission; otherwise the text starts at
    // the card's inset.
    if (_permission == NotificationPermission::granted) {
      status.push_back(ui::Icon::create({.icon = ui::Icons::check, .size = 18, .color = kGranted}));
      status.push_back(ui::SizedBox::create({.width = 6}));
    }
    status.push_back(ui::Expanded::create({.child = ui::Text::create(
                                               {.data = texts.tr(permissionKey(_permission)),
                                                .style = ui::TextStyle{.color = KorvelPalette::muted, .fontSize = 13}})}));
    ui::WidgetList permission{cardTitle(texts.tr("notifications_permission_title")),
                              ui::Padding::create({.padding = ui::EdgeInsets::symmetric({.horizontal = 16, .vertical = 6}),
                                                   .child = ui::Row::create({.children = std::move(status)})})};
    // A granted permission needs no button. A denied one leads to the system settings, and an
    // unknown one asks for the permission; the label and the action are chosen by the same flag.
    // Both arms are wrapped in std::function because two lambdas have different types and the
    // conditional needs a common one.
    if (_permission != NotificationPermission::granted) {
      const bool denied = _permission == NotificationPermission::denied;
      permission.push_back(ui::Padding::create(
          {.padding = ui::EdgeInsets::fromLTRB(16, 6, 16, 10),
           .child = actionButton(NotificationsPage::kPermissionRequestKey,
                                 texts.tr(denied ? "notifications_open_system_settings" : "notifications_permission_request"),
                                 denied ? std::function<void()>(onPage([](NotificationsPageState& page) { page._openSystemSettings(); }))
                                        : std::function<void()>(onPage([](NotificationsPageState& page) { page._requestPermission(); })))}));
    }
    column.push_back(card(std::move(permission)));

    // 4. The categories, in their fixed order.
    ui::WidgetList categories{cardTitle(texts.tr("notifications_categories_title"))};
    for (const ReminderCategory category : kCategories) {
      const std::string name(reminderCategoryName(category));
      // Stays empty while the master switch is off, which is how switchRow learns that the row is
      // disabled.
      std::function<void(bool)> change;
      if (on) {
        change = onPage([category](NotificationsPageState& page, bool v) {
          // Works on a copy of the set, so the page's own settings change only through _update.
          // Inserting a category already present, or erasing one that is absent, leaves the set as
          // it was. With checkout and renewal chosen, switching renewal off passes on a set of
          // checkout alone.
          std::set<ReminderCategory> chosen = page._settings.categories();
          if (v) {
            chosen.insert(category);
          } else {
            chosen.erase(category);
          }
          page._update(page._settings.copyWith({.categories = std::move(chosen)}));
        });
      }
      categories.push_back(switchRow({.key = NotificationsPage::kCategoryKeyPrefix + name,
                                      .title = texts.tr("notifications_cat_" + name + "_title"),
                                      .description = texts.tr("notifications_cat_" + name + "_desc"),
                                      .value = s.categories().contains(category),
                                      .onChanged = std::move(change)}));
    }
    column.push_back(card(std::move(categories)));

    // 5. The frequency.
    std::vector<SegmentOption> segments;
    // Remains 0, the first segment, if the stored frequency is not in the list. For normal, the
    // loop matches at i = 1 and the middle segment is highlighted.
    int selected = 0;
    for (int i = 0; i < static_cast<int>(kFrequencies.size()); ++i) {
      const std::string name(reminderFrequencyName(kFrequencies[i]));
      segments.push_back({.key = NotificationsPage::kFrequencyKeyPrefix + name,
                          .label = texts.tr("notifications_frequency_" + name)});
      if (kFrequencies[i] == s.frequency()) selected = i;
    }
    std::function<void(int)> pick;
    if (on) {
      pick = onPage([](NotificationsPageState& page, int i) {
        // The index is not checked here; it is in range because segmentRow reports positions of
        // the segments built above. Tapping the third segment gives 2, which is frequent.
        page._update(page._settings.copyWith({.frequency = kFrequencies[i]}));
      });
    }
    // The note below the segments describes the stored frequency, not the highlighted index, and
    // stays visible when the row is disabled.
    column.push_back(card({cardTitle(texts.tr("notifications_frequency_title")),
                           segmentRow(std::move(segments), selected, std::move(pick)),
                           note(texts.tr("notifications_frequency_desc_" + std::string(reminderFrequencyName(s.frequency()))))}));

    // 6. Quiet hours.
    std::function<void(bool)> quiet;
    if (on) {
      // Only the on/off flag can be changed here; the start and end hours are merely filled into
      // the description.
      quiet = onPage([](NotificationsPageState& page, bool v) { page._update(page._settings.copyWith({.quietHours = v})); });
    }
    column.push_back(card({switchRow({.key = NotificationsPage::kQuietHoursKey,
                                      .title = texts.tr("notifications_quiet_hours_title"),
                                      .description = texts.tr("notifications_quiet_hours_desc",
                                                              {{"start", std::to_string(s.quietStartHour())},
                                                               {"end", std::to_string(s.quietEndHour())}}),
                                      .value = s.quietHours(),
                                      .onChanged = std::move(quiet)})}));

    // 7.-9. The test, what is planned, the languages.
    column.push_back(actionButton(NotificationsPage::kSendTestKey, texts.tr("notifications_send_test"),
                                  onPage([](NotificationsPageState& page) { page._sendTest(); })));
    column.push_back(ui::SizedBox::create({.height = 12}));
    // Read at build time, and the page does not listen to the scheduler, so the number on screen
    // is the one from the latest rebuild.
    column.push_back(note(texts.tr("notifications_planned_count",
                                   {{"count", std::to_string(ReminderScheduler::lastPlanSize())}})));
    column.push_back(note(texts.tr("notifications_language_note")));

    // 10. What went wrong.
    if (_errorText) {
      ui::WidgetPtr line = ui::Padding::create(
          {.padding = ui::EdgeInsets::only({.top = 12}),
           .child = ui::Text::create({.data = *_errorText,
                                      .style = ui::TextStyle{.color = KorvelPalette::danger, .fontSize = 14},
                                      .textAlign = ui::TextAlign::center})});
      // The text can be drawn without a record; the record only adds the impression wrapper around
      // the same line.
      if (_errorRecord) {
        // Copied because the check below may run after the page has replaced or cleared its own
        // record.
        const ErrorRecord record = *_errorRecord;
        line = NoticeImpression::create(
            {.reason = record.reason,
             .severity = "error",
             .presentation = "inline",
             .screen = std::string(NotificationsPage::kScreen),
             .identity = record.token,
             .isStillCurrent =
                 [weak, record] {
                   // The notice counts as current only while the page is mounted, the page's
                   // record is still this one, its origin is current and its route is on top. If
                   // error 2 replaces error 1, the check made for error 1 compares different
                   // tokens and returns false.
                   const auto page = weak.lock();
                   return page && page->mounted() && page->_errorRecord && page->_errorRecord->token == record.token &&
                          record.origin.isCurrent() && record.route.isCurrent();
                 },
             .child = std::move(line)});
      }
      column.push_back(std::move(line));
    }

    body = ui::SingleChildScrollView::create(
        {.padding = ui::EdgeInsets::fromLTRB(20, 8, 20, 24),
         .child = ui::Column::create({.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(column)})});
  }

  // The bar is outside the scrolling body and stays in place. The body takes the height left below
  // it, so the loading indicator is centred in that space and the column scrolls within it.
  return PrimaryBackground::create(
      {.type = BgType::simple,
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch,
            .children = {KorvelAppBar::create({.title = AppBarTitleText::create({.text = texts.tr("notifications_settings_title")})}),
                         ui::Expanded::create({.child = std::move(body)})}})});
}

}  // namespace korvel::app::notifications_page
