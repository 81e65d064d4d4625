#include "app/widgets/tv/tv_shell.h"

#include <algorithm>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/tv/tv_full_frame_backdrop.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/ambient/media_query.h"
#include "platform/toolkit/ui/widgets/focus/shortcuts.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {

namespace ui = toolkit::ui;

ui::WidgetPtr TvShell::build(ui::BuildContext& context) const {
  if (!TvDevice::isOn()) return props.child;
  const ui::MediaQueryData& screen = ui::MediaQuery::of(context);
  const double width = std::min(screen.size.width * kWidthFraction, kMaxWidth);
  const double height = screen.size.height;
  const double inset = height * kInsetFraction;

  ui::MediaQueryData column = screen;
  column.size = {width, height};
  column.padding.top += inset;
  column.padding.bottom += inset;
  column.viewPadding.top += inset;
  column.viewPadding.bottom += inset;

  ui::ShortcutMap keys{
      {ui::SingleActivator{.trigger = ui::LogicalKey::arrowDown}, ui::intent<ui::NextFocusIntent>()},
      {ui::SingleActivator{.trigger = ui::LogicalKey::arrowUp}, ui::intent<ui::PreviousFocusIntent>()},
  };
  return ui::Shortcuts::create({
      .shortcuts = std::move(keys),
      .debugLabel = "TvShell",
      .child = detail::TvFullFrameBackdrop::create({
          .child = ui::Center::create({.child = ui::SizedBox::create({
                                           .width = width,
                                           .height = height,
                                           .child = ui::MediaQuery::create({.data = column, .child = props.child}),
                                       })}),
      }),
  });
}

double TvShell::bottomInset(ui::BuildContext& context) {
  if (!TvDevice::isOn()) return 0;
  return ui::MediaQuery::sizeOf(context).height * kInsetFraction;
}

}  // namespace korvel::app
