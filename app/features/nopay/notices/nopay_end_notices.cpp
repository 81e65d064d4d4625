#include "app/features/nopay/notices/nopay_end_notices.h"

#include <utility>

#include "lib/log/log.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<bool> answeredTask(std::shared_ptr<NopayNoticePort> port, std::shared_ptr<NopayAskedStore> asked,
                                        std::optional<std::int64_t> trialId, bool accepted) {
  if (trialId) {
    try {
      toolkit::async::Future<void> saving = asked->save(std::to_string(*trialId));
      co_await saving;
    } catch (const std::exception& e) {
      korvel::log::warning("nopay.notices", std::string("could not record the answer: ") + e.what());
    }
  }
  if (!accepted) co_return false;
  try {
    toolkit::async::Future<bool> asking = port->request();
    const bool granted = co_await asking;
    co_return granted;
  } catch (const std::exception& e) {
    korvel::log::warning("nopay.notices", std::string("permission request failed: ") + e.what());
    co_return false;
  }
}

}  // namespace

NopayEndNotices::NopayEndNotices()
    : NopayEndNotices(std::make_shared<LocalNopayNoticePort>(), std::make_shared<PrefsNopayAskedStore>()) {}

NopayEndNotices::NopayEndNotices(std::shared_ptr<NopayNoticePort> port, std::shared_ptr<NopayAskedStore> asked)
    : _port(std::move(port)), _asked(std::move(asked)) {}

std::optional<std::string> NopayEndNotices::kindOf(std::string_view payload) {
  if (!payload.starts_with(kPrefix)) return std::nullopt;
  const std::string_view kind = payload.substr(kPrefix.size());
  for (std::string_view known : kKinds) {
    if (kind == known) return std::string(kind);
  }
  return std::nullopt;
}

std::string NopayEndNotices::payloadOf(std::string_view kind) { return std::string(kPrefix) + std::string(kind); }

toolkit::async::Future<bool> NopayEndNotices::answered(NopayState state, bool accepted) {
  return answeredTask(_port, _asked, state.trialId, accepted);
}

std::optional<time::WallTime> NopayEndNotices::dueOf(std::string_view) const { return std::nullopt; }

}  // namespace korvel::app
