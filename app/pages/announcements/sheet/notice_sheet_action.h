#pragma once

// NoticeSheetAction: one button of the notice sheet: its label (already translated), what a
// press does and the button's key ("notice-action-support"). A press first closes the sheet,
// then runs onTap with the screen the sheet was shown over; that screen may have gone by
// the time the action runs or waits, so it is handed over weakly.
//
//   NoticeSheetAction{.label = texts.tr("support_my_tickets"),
//                     .onTap = [](NoticeScreen screen) { return openSupport(screen); },
//                     .key = "notice-action-support"}

#include <functional>
#include <memory>
#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class Element;
class BuildContext;
}  // namespace korvel::toolkit::ui

namespace korvel::app {

// A screen as notices keep it across a wait: empty (or unmounted) once it has gone.
using NoticeScreen = std::weak_ptr<toolkit::ui::Element>;

// The screen of `context`, weakly.
NoticeScreen noticeScreenOf(toolkit::ui::BuildContext& context);
// The screen while it is still shown, else null.
toolkit::ui::BuildContext* shownScreen(const NoticeScreen& screen);
// The app's root screen (the first of its root navigator) while it is mounted, else null:
// where a notice's action opens a page once the sheet has closed.
toolkit::ui::BuildContext* noticeRootScreen();

struct NoticeSheetAction {
  std::string label;
  std::function<toolkit::async::Future<void>(NoticeScreen screen)> onTap;
  std::string key;
};

}  // namespace korvel::app
