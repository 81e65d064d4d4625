/*
 * Shows the caller's message over a blurred, shaded backdrop and pops its own route after a delay
 * or on a tap. The state starts one timer when it is created, and both the timer and the tap end
 * in the same close method, which checks that the route may still be popped. Whichever comes first
 * cancels the timer, and so does disposal.
 */
#include "app/pages/confirmation_overlay/blur_page.h"

#include <memory>
#include <utility>

#include "app/widgets/asset_image.h"
#include "app/widgets/texts.h"
#include "platform/toolkit/async/timer.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/effects/backdrop_filter.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/modal_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

class BlurPageState final : public ui::State<BlurPage> {
 public:
  void initState() override {
    // The timer holds a weak reference, so a pending callback neither keeps the state alive nor
    // reaches one that is gone.
    std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _closeTimer = toolkit::async::Timer(ui::WidgetsBinding::of(context()).executor(), BlurPage::kShownFor, [weak] {
      if (auto self = std::static_pointer_cast<BlurPageState>(weak.lock())) self->_closePage();
    });
  }
  void dispose() override { _closeTimer.cancel(); }

  ui::WidgetPtr build(ui::BuildContext&) override {
    // Opaque hit testing makes the whole area take the tap, including the parts where the message
    // draws nothing.
    return ui::GestureDetector::create({
        .onTap = [this] { _closePage(); },
        .behavior = ui::HitTestBehavior::opaque,
        .child = ui::Stack::create({
            .fit = ui::StackFit::expand,
            .children = {ui::BackdropFilter::create(
                             {.sigmaX = BlurPage::kBlurSigma,
                              .sigmaY = BlurPage::kBlurSigma,
                              .child = ui::ColoredBox::create(
                                  {.color = ui::Color(0xFF000000).withOpacity(BlurPage::kShadeOpacity)})}),
                         ui::Center::create({.child = widget().props.child})},
        }),
    });
  }

 private:
  void _closePage() {
    // Comes first because the context may be used for the route lookup only while the state is
    // mounted.
    if (!mounted()) return;
    ui::ModalRoute* route = ui::ModalRoute::of(context());
    // The navigator pops its topmost route, so closing while another page covers this one would
    // remove that page instead. If the timer fires while covered, nothing here starts it again,
    // and the overlay then waits for a tap.
    if (route == nullptr || !route->isCurrent() || route->navigator() == nullptr) return;
    // After a tap at one second, the callback due at three seconds must not run during or after
    // the closing.
    _closeTimer.cancel();
    route->navigator()->pop();
  }

  toolkit::async::Timer _closeTimer;
};

}  // namespace

std::shared_ptr<ui::StateBase> BlurPage::createState() const { return std::make_shared<BlurPageState>(); }

// The column takes its minimum height, so the Center in the page can place the message in the
// middle of the screen.
ui::WidgetPtr confirmationMessage(ui::BuildContext& context, const std::string& title) {
  return ui::Padding::create({
      .padding = ui::EdgeInsets::all(32),
      .child = ui::Column::create({
          .mainAxisSize = ui::MainAxisSize::min,
          .crossAxisAlignment = ui::CrossAxisAlignment::center,
          .children = {assetImage(context, BlurPage::kCheckMarkAsset, {.width = 44, .height = 44}),
                       ui::SizedBox::create({.height = 8}),
                       BodyTitleText::create({.text = title, .fontSize = 24})},
      }),
  });
}

}  // namespace korvel::app
