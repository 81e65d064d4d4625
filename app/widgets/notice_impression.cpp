#include "app/widgets/notice_impression.h"

#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/widgets/diagnostics/visibility_check.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

NoticeReports::Reporter& reporter() {
  static NoticeReports::Reporter installed;  // one per process, installed at start
  return installed;
}

class NoticeImpressionState final : public ui::State<NoticeImpression> {
 public:
  void initState() override { watch(); }

  void didUpdateWidget(const NoticeImpression& old) override {
    const NoticeImpressionProps& now = widget().props;
    if (old.props.identity != now.identity || old.props.reason != now.reason ||
        old.props.severity != now.severity || old.props.serviceId != now.serviceId) {
      _reported = false;
      watch();
    }
  }

  void dispose() override { unwatch(); }

  ui::WidgetPtr build(ui::BuildContext&) override { return widget().props.child; }

 private:
  // Checks after every frame (without asking for frames) until the notice is reported.
  void watch() {
    if (_frameCallback != 0 || _reported) return;
    _scheduler = &ui::WidgetsBinding::of(context()).scheduler();
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _frameCallback = _scheduler->addPersistentFrameCallback([weak](time::MonoTime) {
      // The pipeline's own callback was registered first, so this frame is laid out.
      if (auto self = std::static_pointer_cast<NoticeImpressionState>(weak.lock()); self && self->mounted()) {
        self->checkOnce();
      }
    });
    _scheduler->scheduleFrame();
  }

  void unwatch() {
    if (_scheduler != nullptr && _frameCallback != 0) _scheduler->removePersistentFrameCallback(_frameCallback);
    _frameCallback = 0;
  }

  void checkOnce() {
    if (_reported) return;
    const NoticeImpressionProps& p = widget().props;
    if (p.isStillCurrent && !p.isStillCurrent()) return;
    if (!ui::isReallyVisible(context())) return;
    _reported = true;
    unwatch();  // the scheduler copes with a callback removing itself
    NoticeReports::report(NoticeReport{p.reason, p.severity, p.presentation, p.screen, p.identity, p.serviceId});
  }

  ui::FrameScheduler* _scheduler = nullptr;
  ui::FrameScheduler::CallbackId _frameCallback = 0;
  bool _reported = false;
};

}  // namespace

NoticeReports::Reporter NoticeReports::setReporter(Reporter next) {
  Reporter previous = std::move(reporter());
  reporter() = std::move(next);
  return previous;
}

void NoticeReports::report(const NoticeReport& notice) {
  if (!reporter()) return;
  Reporter current = reporter();
  current(notice);
}

std::shared_ptr<ui::StateBase> NoticeImpression::createState() const {
  return std::make_shared<NoticeImpressionState>();
}

}  // namespace korvel::app
