#pragma once

// MediaQuery: passes MediaQueryData down the tree. The binding puts one at the root from
// the view's metrics; widgets below read it and rebuild when it changes:
//
//   const MediaQueryData& media = MediaQuery::of(context);
//   double top = MediaQuery::paddingOf(context).top;
//   MediaQuery::create({.data = media.removePadding({.top = true}), .child = child});
//   MediaQuery::removePadding(context, {.top = true}, child);
//
// Without a MediaQuery above, of() answers a default MediaQueryData (zero size, ratio 1).

#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/ambient/media_query_data.h"

namespace korvel::toolkit::ui {

struct MediaQueryProps {
  KeyRef key;
  MediaQueryData data;
  WidgetPtr child;
};

class MediaQuery final : public PropsWidget<MediaQuery, InheritedWidget, MediaQueryProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  bool updateShouldNotify(const InheritedWidget& oldWidget) const override;

  static const MediaQueryData& of(BuildContext& context);
  // Null when there is no MediaQuery above.
  static const MediaQueryData* maybeOf(BuildContext& context);
  static Size sizeOf(BuildContext& context) { return of(context).size; }
  static EdgeInsets paddingOf(BuildContext& context) { return of(context).padding; }
  static EdgeInsets viewPaddingOf(BuildContext& context) { return of(context).viewPadding; }
  static EdgeInsets viewInsetsOf(BuildContext& context) { return of(context).viewInsets; }
  static double textScaleFactorOf(BuildContext& context) { return of(context).textScaleFactor; }
  static double devicePixelRatioOf(BuildContext& context) { return of(context).devicePixelRatio; }
  static Brightness platformBrightnessOf(BuildContext& context) { return of(context).platformBrightness; }
  static bool disableAnimationsOf(BuildContext& context) { return of(context).disableAnimations; }

  // `child` under the surrounding data with the given sides' padding removed.
  static WidgetPtr removePadding(BuildContext& context, MediaQueryData::SideFlags sides, WidgetPtr child);
  static WidgetPtr removeViewInsets(BuildContext& context, MediaQueryData::SideFlags sides, WidgetPtr child);
};

}  // namespace korvel::toolkit::ui
