/*
 * Reports a notice once it has really been visible on screen, and builds the report's properties.
 * NoticeImpression's state queues a check after a frame when its dependencies, its widget or the
 * enclosing scroll position change, and goes on checking until the notice is seen or is no longer
 * current. A seen notice goes through NoticeReports::report to the installed sink, then to the
 * observer, and last to the widget's own onShown. ErrorNoticeText wraps its text in such an
 * impression when it has an origin. The sink and observer are process-wide, shared by all notices.
 */
#include "app/widgets/notice_impression.h"

#include "app/widgets/notice_shown_sink.h"
#include "platform/toolkit/ui/scheduler/frame_scheduler.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/diagnostics/visibility_check.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"
#include "platform/toolkit/ui/widgets/scroll/scrollable.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

NoticeReports::Reporter& observer() {
  static NoticeReports::Reporter installed;  // tests observe the reports through it
  return installed;
}

NoticeShownSink& sink() {
  static NoticeShownSink installed;  // the app's wiring installs it at start
  return installed;
}

bool endsWith(const std::string& text, std::string_view tail) {
  // The size test must come first, or the subtraction would wrap below zero.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The type name of the nearest enclosing page or screen view.
std::string enclosingScreen(const ui::BuildContext& context) {
  std::string found;
  context.visitAncestorElements([&](ui::Element& ancestor) {
    const std::string name = ancestor.widget()->typeName();
    if (endsWith(name, "Page") || endsWith(name, "Screen")) {
      found = name;
      // Returning false ends the walk, so the nearest match wins.
      return false;
    }
    return true;
  });
  return found.empty() ? std::string("unknown") : found;
}

class NoticeImpressionState final : public ui::State<NoticeImpression> {
 public:
  void didChangeDependencies() override {
    followScroll();
    schedule();
  }

  void didUpdateWidget(const NoticeImpression& old) override {
    const NoticeImpressionProps& now = widget().props;
    // A changed field here makes it a new notice, to be reported again. A new presentation, screen
    // or callback alone does not.
    if (old.props.identity != now.identity || old.props.reason != now.reason ||
        old.props.severity != now.severity || old.props.serviceId != now.serviceId ||
        old.props.attemptId != now.attemptId || old.props.fixId != now.fixId) {
      _reported = false;
    }
    schedule();
  }

  void dispose() override { unfollowScroll(); }

  ui::WidgetPtr build(ui::BuildContext&) override { return widget().props.child; }

 private:
  bool live() const {
    const NoticeImpressionProps& p = widget().props;
    try {
      // Without a predicate the notice counts as current; one that throws counts as not current.
      return !p.isStillCurrent || p.isStillCurrent();
    } catch (...) {
      return false;
    }
  }

  // One check after the next drawn frame, unless reported or one is due already.
  void schedule() {
    if (_reported || _scheduled || !mounted()) return;
    _scheduled = true;
    // Held weakly so that a queued callback does not keep a removed widget's state alive.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    ui::WidgetsBinding::of(context()).scheduler().addPostFrameCallback([weak](time::MonoTime) {
      auto self = std::static_pointer_cast<NoticeImpressionState>(weak.lock());
      if (!self) return;
      // Cleared before report(), which calls schedule() again; left set, that call would return at
      // once and checking would stop.
      self->_scheduled = false;
      self->report();
    });
  }

  void report() {
    if (!mounted() || _reported) return;
    // A notice that is no longer current ends the checking; a later update, dependency change or
    // scroll can start it again.
    if (!live()) return;
    schedule();  // until it counts as seen, once after every frame
    if (!ui::isReallyVisible(context())) return;
    if (!live()) return;
    // Set before any outside code runs, so a sink or callback that leads back here cannot report
    // the notice twice. It also makes the check queued above return without effect.
    _reported = true;
    const NoticeImpressionProps& p = widget().props;
    NoticeReports::report(NoticeReport{
        .reason = p.reason,
        .severity = p.severity,
        .presentation = p.presentation,
        .screen = p.screen ? *p.screen : enclosingScreen(context()),
        .identity = p.identity,
        .serviceId = p.serviceId,
        .attemptId = p.attemptId,
        .fixId = p.fixId,
    });
    if (p.onShown) {
      try {
        p.onShown();
      } catch (...) {
        // The notice was reported; its owner's callback failing changes nothing here.
      }
    }
  }

  // Checks again whenever the nearest enclosing scroll view moves.
  void followScroll() {
    ui::ScrollableState* scrollable = ui::Scrollable::of(context());
    std::shared_ptr<ui::ScrollPosition> position =
        scrollable != nullptr ? scrollable->position().shared_from_this() : nullptr;
    // Also true when there is neither an old nor a new position. An unchanged position keeps its
    // listener, so repeated calls do not add more.
    if (position == _position.lock()) return;
    unfollowScroll();
    if (!position) return;
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _listener = position->addListener([weak] {
      if (auto self = std::static_pointer_cast<NoticeImpressionState>(weak.lock())) self->schedule();
    });
    _position = position;
  }

  void unfollowScroll() {
    // If the position is already gone, there is nothing left to unregister from.
    if (auto position = _position.lock()) position->removeListener(_listener);
    _position.reset();
    _listener = 0;
  }

  bool _reported = false;
  bool _scheduled = false;
  // Weak, so following a scroll view does not prolong its life.
  std::weak_ptr<ui::ScrollPosition> _position;
  ui::ScrollPosition::ListenerId _listener = 0;
};

}  // namespace

NoticeReports::Reporter NoticeReports::setReporter(Reporter next) {
  // The moved-from reporter is not relied on; the next line replaces it. Returning the old one
  // lets a caller put it back.
  Reporter previous = std::move(observer());
  observer() = std::move(next);
  return previous;
}

void NoticeReports::report(const NoticeReport& notice) {
  if (sink()) {
    try {
      NoticeShownSink current = sink();  // a copy: a sink may replace itself
      current(notice);
    } catch (...) {
      // A notice that cannot be sent is not sent; the screen goes on.
    }
  }
  if (!observer()) return;
  // A copy, so the observer may replace itself during the call.
  Reporter current = observer();
  current(notice);
}

NoticeShownSink setNoticeShownSink(NoticeShownSink next) {
  NoticeShownSink previous = std::move(sink());
  sink() = std::move(next);
  return previous;
}

json::Json noticeShownProps(const NoticeReport& notice, json::Json context) {
  // A context that is not an object is dropped for an empty one. The fields below overwrite
  // context entries of the same name.
  json::Json props = context.is_object() ? std::move(context) : json::Json::object();
  props["screen"] = notice.screen.value_or("unknown");
  props["reason"] = notice.reason;
  props["severity"] = notice.severity;
  props["presentation"] = notice.presentation;
  props["ok"] = notice.severity == "info";
  props["service_id"] = notice.serviceId ? json::Json(*notice.serviceId) : json::Json();
  // Left out when absent, whereas service_id and fix_id are then written as null.
  if (notice.attemptId) props["attempt_id"] = *notice.attemptId;
  props["fix_id"] = notice.fixId ? json::Json(*notice.fixId) : json::Json();
  return props;
}

std::shared_ptr<ui::StateBase> NoticeImpression::createState() const {
  return std::make_shared<NoticeImpressionState>();
}

ui::WidgetPtr ErrorNoticeText::build(ui::BuildContext&) const {
  ui::WidgetPtr text = ui::Text::create({
      .key = props.key,
      .data = props.text,
      .style = props.style,
      .textAlign = props.textAlign,
      .softWrap = props.softWrap,
      .maxLines = props.maxLines,
      .overflow = props.overflow,
  });
  // Without an origin there is no way to tell whether the notice is still current, so the plain
  // text is returned unreported.
  if (props.noImpression || !props.origin) return text;
  const NoticeOrigin origin = *props.origin;
  std::string identity = props.text;
  // The separator keeps the parts apart: text "a1" with revision 2 and text "a" with revision 12
  // would otherwise both begin "a12". A new account revision or owner thus makes the same text a
  // new notice.
  identity += '\x1f';
  identity += std::to_string(origin.accountRevision);
  identity += '\x1f';
  identity += origin.accountOwner;
  return NoticeImpression::create({
      .reason = kReason,
      .severity = "error",
      .presentation = "inline",
      .identity = std::move(identity),
      .isStillCurrent = [origin, isCurrent = props.isCurrent] {
        // The captures are copies, so the check can outlive this widget. Both conditions must
        // hold, and the optional one is asked only after the origin's.
        if (!origin.isCurrent()) return false;
        return !isCurrent || isCurrent();
      },
      .child = std::move(text),
  });
}

}  // namespace korvel::app
