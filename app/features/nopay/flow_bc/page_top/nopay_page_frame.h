#pragma once

// nopayPageFrame: the frame of the test drive's full-screen pages: the pages' own dark
// ground, inside the safe area one scrolling column of the given children, centred and at
// most NopayPageLook::kMaxWidth wide. The system's back action (the back key, Escape) does
// not leave such a page by itself: it runs `onBack`, which closes the page with its answer.
//
//   return nopayPageFrame(keyed("nopay-c5"), [this] { close(NopayGateChoice::later); }, std::move(column));

#include <functional>

#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

toolkit::ui::WidgetPtr nopayPageFrame(toolkit::ui::KeyRef key, std::function<void()> onBack,
                                      toolkit::ui::WidgetList children);

}  // namespace korvel::app
