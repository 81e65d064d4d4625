#include "app/utils/navigation/fold_regions.h"

#include <algorithm>
#include <functional>
#include <sstream>

#include "platform/toolkit/ui/widgets/ambient/media_query.h"

namespace korvel::app {

using toolkit::ui::DisplayFeature;
using toolkit::ui::MediaQueryData;
using toolkit::ui::Rect;

namespace {

std::size_t hashRects(const std::vector<Rect>& rects) {
  std::size_t h = rects.size();
  for (const Rect& r : rects) {
    for (double v : {r.left, r.top, r.right, r.bottom}) h = h * 31 + std::hash<double>{}(v);
  }
  return h;
}

std::string rectsText(const std::vector<Rect>& rects) {
  std::ostringstream out;
  out << "[";
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Rect& r = rects[i];
    out << (i ? ", " : "") << "Rect.fromLTRB(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom
        << ")";
  }
  out << "]";
  return out.str();
}

struct FoldState {
  toolkit::async::ValueNotifier<FoldSnapshot> current;
  bool started = false;
};

FoldState& foldState() {
  static auto* s = new FoldState();  // process-wide, never freed
  return *s;
}

class FoldAwareMediaQueryState final : public toolkit::ui::State<FoldAwareMediaQuery> {
 public:
  void initState() override {
    _listener = FoldRegions::current().addListener([this] {
      if (mounted()) setState([] {});
    });
  }
  void dispose() override { FoldRegions::current().removeListener(_listener); }

  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) override {
    const FoldSnapshot& snapshot = FoldRegions::current().value();
    if (snapshot.empty()) return widget().props.child;
    return toolkit::ui::MediaQuery::create(
        {.data = applyFoldSnapshot(toolkit::ui::MediaQuery::of(context), snapshot), .child = widget().props.child});
  }

 private:
  toolkit::async::ChangeNotifier::ListenerId _listener = 0;
};

}  // namespace

std::size_t FoldSnapshot::hash() const { return hashRects(division) * 1000003u ^ hashRects(occlusion); }

std::string FoldSnapshot::toString() const {
  return "FoldSnapshot(division: " + rectsText(division) + ", occlusion: " + rectsText(occlusion) + ")";
}

toolkit::async::ValueNotifier<FoldSnapshot>& FoldRegions::current() { return foldState().current; }
void FoldRegions::start() { foldState().started = true; }
bool FoldRegions::started() { return foldState().started; }

std::vector<DisplayFeature> foldDisplayFeatures(const FoldSnapshot& snapshot) {
  std::vector<DisplayFeature> features;
  for (const Rect& r : snapshot.division) {
    features.push_back({.bounds = r, .type = DisplayFeature::Type::fold, .state = DisplayFeature::State::postureHalfOpened});
  }
  return features;
}

MediaQueryData applyFoldSnapshot(MediaQueryData metrics, const FoldSnapshot& snapshot) {
  const double height = metrics.size.height;
  for (const Rect& r : snapshot.occlusion) {
    if (r.top < height / 6 && r.height() < height / 8) {
      metrics.padding.top = std::max(metrics.padding.top, r.bottom);
      metrics.viewPadding.top = std::max(metrics.viewPadding.top, r.bottom);
    }
  }
  for (DisplayFeature& f : foldDisplayFeatures(snapshot)) metrics.displayFeatures.push_back(f);
  return metrics;
}

std::optional<Rect> horizontalFoldOf(const std::vector<DisplayFeature>& features, toolkit::ui::Size screen) {
  for (const DisplayFeature& f : features) {
    if (f.type == DisplayFeature::Type::cutout) continue;
    if (f.state != DisplayFeature::State::postureHalfOpened && f.bounds.height() <= 0) continue;
    if (f.bounds.left > 1 || f.bounds.right < screen.width - 1) continue;
    const double centre = f.bounds.top + f.bounds.height() / 2;
    if (centre > screen.height / 3 && centre < 2 * screen.height / 3) return f.bounds;
  }
  return std::nullopt;
}

std::shared_ptr<toolkit::ui::StateBase> FoldAwareMediaQuery::createState() const {
  return std::make_shared<FoldAwareMediaQueryState>();
}

}  // namespace korvel::app
