#pragma once

// FoldRegions: the screen's fold regions and the screen metrics made from them.
//
//   FoldRegions::start();                                    // once, in the entry
//   FoldRegions::current().value();                          // the snapshot (empty here)
//   FoldAwareMediaQuery::create({.child = app});             // metrics adjusted for folds
//   std::optional<Rect> fold = horizontalFoldOf(media.displayFeatures, media.size);
//
// Nothing on this platform reports fold regions, so the snapshot stays empty for the life of
// the process; the rules below still apply to whatever snapshot the notifier holds.

#include <optional>
#include <vector>

#include "app/utils/navigation/fold_snapshot.h"
#include "platform/toolkit/async/value_notifier.h"
#include "platform/toolkit/ui/widgets/ambient/display_feature.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

class FoldRegions {
 public:
  static toolkit::async::ValueNotifier<FoldSnapshot>& current();
  // Sets the started flag, once.
  static void start();
  static bool started();
};

// One display feature per division rectangle: a fold in the half-opened posture.
std::vector<toolkit::ui::DisplayFeature> foldDisplayFeatures(const FoldSnapshot& snapshot);

// The metrics with the top insets raised over small occlusions near the top (top above a
// sixth of the height, less than an eighth of it tall) and the folds added to the features.
toolkit::ui::MediaQueryData applyFoldSnapshot(toolkit::ui::MediaQueryData metrics, const FoldSnapshot& snapshot);

// The bounds of the first feature (cut-outs skipped) that spans the width and whose vertical
// centre lies strictly inside the middle third; a flat feature needs some height.
std::optional<toolkit::ui::Rect> horizontalFoldOf(const std::vector<toolkit::ui::DisplayFeature>& features,
                                                  toolkit::ui::Size screen);

struct FoldAwareMediaQueryProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

// Rebuilds when the snapshot changes; with an empty one the child sees the metrics as they
// are, else those applyFoldSnapshot makes of them.
class FoldAwareMediaQuery final
    : public toolkit::ui::PropsWidget<FoldAwareMediaQuery, toolkit::ui::StatefulWidget, FoldAwareMediaQueryProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
