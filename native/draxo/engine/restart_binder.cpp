#include "native/draxo/engine/restart_binder.h"

namespace korvel::core::engine {
namespace {

class NoticeBinder final : public RestartBinder {
 public:
  explicit NoticeBinder(std::shared_ptr<notice::NoticeRestarts> restarts) : _restarts(std::move(restarts)) {}
  void PrepareRestart(const std::shared_ptr<start::StartOperation>& op, std::string_view envelope) override {
    _restarts->PrepareRestart(op, envelope);
  }
  void RestartStarted(const std::shared_ptr<start::StartOperation>& op) override {
    const std::shared_ptr<notice::HistorySource> source = op;
    _restarts->RestartStarted(source);
  }

 private:
  const std::shared_ptr<notice::NoticeRestarts> _restarts;
};

}  // namespace

std::shared_ptr<RestartBinder> noticeRestartBinder(std::shared_ptr<notice::NoticeRestarts> restarts) {
  if (!restarts) return nullptr;
  return std::make_shared<NoticeBinder>(std::move(restarts));
}

}  // namespace korvel::core::engine
