/*
 * Keeps one row's latency label current without rebuilding the list around it. A change from the
 * refresher or the cache only marks the state stale. The next build asks the label function again
 * and compares the answer with the one on show, and a new view is made only if they differ or the
 * age line has moved on. A new widget from the parent skips that comparison and always replaces
 * the view.
 */
#include "app/pages/settings/change_location/picker/live_latency_label.h"

#include "app/pages/settings/change_location/picker/location_picker_parts.h"

#include <chrono>

#include "app/features/best_location/picker/location_rtt_label.h"
#include "app/features/best_location/picker/picker_rtt_refresher.h"
#include "app/services/locations/location_rtt_cache.h"
#include "app/widgets/home/banners/location_views.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app::location_picker {

namespace ui = toolkit::ui;

namespace {

class LiveLatencyLabelState final : public ui::State<LiveLatencyLabel> {
 public:
  void initState() override {
    take(ask());
    _view = withInfo(_shown, widget().props.icon);
    std::weak_ptr<LiveLatencyLabelState> weak = self();
    // The listeners hold the state weakly, so a registered listener does not keep a removed row
    // alive.
    auto changed = [weak] {
      if (auto state = weak.lock(); state && state->mounted()) state->refresh();
    };
    _refresherChanges = PickerRttRefresher::changes().addScopedListener(changed);
    _cacheChanges = LocationRttCache::changes().addScopedListener(changed);
  }

  // The label function, country, city or icon may all be new here, so the view is made again even
  // if the label shows the same.
  void didUpdateWidget(const LiveLatencyLabel&) override {
    take(ask());
    _view = withInfo(_shown, widget().props.icon);
  }

  void dispose() override {
    _refresherChanges.reset();
    _cacheChanges.reset();
    ui::State<LiveLatencyLabel>::dispose();
  }

  // Asked again once per frame at most, however many changes came; an answer that shows the
  // same hands back the same view, so nothing below is rebuilt.
  ui::WidgetPtr build(ui::BuildContext&) override {
    if (_stale) {
      _stale = false;
      ui::WidgetPtr now = ask();
      // The second test catches a label whose latency is unchanged but whose age went, say, from
      // 11 to 12 minutes.
      if (!LiveLatencyLabel::showsTheSame(_shown, now) || LiveLatencyLabel::ageLineMinutes(now) != _minutes) {
        take(std::move(now));
        _view = withInfo(_shown, widget().props.icon);
      }
    }
    return _view;
  }

 private:
  std::shared_ptr<LiveLatencyLabelState> self() {
    return std::static_pointer_cast<LiveLatencyLabelState>(shared_from_this());
  }

  // Null means the row shows no label; a null city is passed on as a null pointer for a country
  // row.
  ui::WidgetPtr ask() const {
    const LiveLatencyLabelProps& p = widget().props;
    if (!p.label || !p.country) return nullptr;
    return p.label(*p.country, p.city.get());
  }

  void take(ui::WidgetPtr label) {
    // Read before the move, which leaves label empty.
    _minutes = LiveLatencyLabel::ageLineMinutes(label);
    _shown = std::move(label);
  }

  void refresh() {
    // Further changes before the next build need no setState, since one is already pending.
    if (_stale) return;
    setState([&] { _stale = true; });
  }

  ui::WidgetPtr _shown;
  // The minutes of the age line _shown was built with.
  long _minutes = 0;
  // What build hands back while nothing changed.
  ui::WidgetPtr _view;
  // A change was reported since the last answer.
  bool _stale = false;
  toolkit::async::ListenerHandle _refresherChanges;
  toolkit::async::ListenerHandle _cacheChanges;
};

}  // namespace

std::shared_ptr<ui::StateBase> LiveLatencyLabel::createState() const { return std::make_shared<LiveLatencyLabelState>(); }

bool LiveLatencyLabel::showsTheSame(const ui::WidgetPtr& a, const ui::WidgetPtr& b) {
  // Two missing labels are the same; one missing label is a difference.
  if (!a || !b) return !a && !b;
  if (!ui::keysEqual(a->key(), b->key())) return false;
  const auto* labelA = dynamic_cast<const LocationRttLabel*>(a.get());
  const auto* labelB = dynamic_cast<const LocationRttLabel*>(b.get());
  if (labelA && labelB) {
    return labelA->props.rtt == labelB->props.rtt && labelA->props.refreshing == labelB->props.refreshing;
  }
  const auto* noteA = dynamic_cast<const LocationRttStatusNote*>(a.get());
  const auto* noteB = dynamic_cast<const LocationRttStatusNote*>(b.get());
  if (noteA && noteB) return noteA->props.textKey == noteB->props.textKey;
  return false;
}

long LiveLatencyLabel::ageLineMinutes(const ui::WidgetPtr& label) {
  const auto* shown = dynamic_cast<const LocationRttLabel*>(label.get());
  if (!shown) return 0;
  const time::Duration age = shown->props.rtt.age();
  // At exactly 600 seconds there is still no age line; 601 seconds gives 10 and 725 seconds gives
  // 12, as the cast drops the remainder.
  if (age <= std::chrono::seconds(600)) return 0;
  return static_cast<long>(std::chrono::duration_cast<std::chrono::minutes>(age).count());
}

}  // namespace korvel::app::location_picker
