#include "app/features/nopay/notices/nopay_notice_schedule.h"

#include <algorithm>
#include <utility>

#include "app/features/nopay/notices/nopay_end_notices.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "lib/log/log.h"

namespace korvel::app {

NopayNoticeTexts NopayNoticeTexts::of(const toolkit::l10n::Localizations& texts, bool extendOffered) {
  return {.title = texts.tr("nopay.notice.title"),
          .warn = texts.tr("nopay.notice.warn"),
          .end = texts.tr(extendOffered ? "nopay.notice.end_extend" : "nopay.notice.end_keep"),
          .endKind = extendOffered ? "end_extend" : "end_keep"};
}

NopayNoticeSchedule::NopayNoticeSchedule(toolkit::async::Executor& executor) : _executor(executor) {}

void NopayNoticeSchedule::plan(time::WallTime endsAt, NopayNoticeTexts texts) {
  cancel();
  add("warn", kWarnId, texts.title, std::move(texts.warn), endsAt - kWarnLead);
  add(texts.endKind, kEndId, std::move(texts.title), std::move(texts.end), endsAt);
}

void NopayNoticeSchedule::cancel() { _planned.clear(); }

std::vector<std::string> NopayNoticeSchedule::planned() const {
  std::vector<std::string> kinds;
  for (const Planned& p : _planned) {
    if (p.timer.isActive()) kinds.push_back(p.kind);
  }
  return kinds;
}

void NopayNoticeSchedule::add(std::string kind, int id, std::string title, std::string text, time::WallTime at) {
  const time::Duration delay = at - _executor.clock().wallNow();
  if (delay <= time::Duration::zero()) return;
  LocalNotification notice{.text = std::move(text),
                           .title = std::move(title),
                           .id = id,
                           .payload = NopayEndNotices::payloadOf(kind)};
  toolkit::async::Timer timer(_executor, delay, [notice = std::move(notice)] {
    LocalNotifier::showNow(notice).onComplete([](const toolkit::async::Future<void>& shown) {
      if (shown.hasError()) log::warning("nopay.notices", "the desktop did not take an end notice");
    });
  });
  _planned.push_back({std::move(kind), std::move(timer)});
}

}  // namespace korvel::app
