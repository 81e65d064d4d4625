/*
 * Opens links through the system's handlers and, in the guarded form, tells the user when that
 * fails. The guarded path parses the link, asks whether it can be opened, tries one launch mode
 * and then a second, and writes its steps to the debug log; its failing branches end in an alert
 * if the page is still there. The two short forms ask and launch once, with no log line and no
 * alert. The page is passed as a weak pointer, since it can close while a launch is pending.
 */
#include "app/pages/settings/about/about_launch.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "app/pages/subscription/web_checkout/page_launch.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace {

namespace ui = toolkit::ui;
using toolkit::async::Task;

constexpr std::string_view kTag = "URL LAUNCH";

// The five writers differ only in the sign before the text. All of them write at debug level,
// failures too.
void step(const std::string& text) { log::debug(kTag, "\U0001F310 " + text); }
void success(const std::string& text) { log::debug(kTag, "\u2705 " + text); }
void failure(const std::string& text) { log::debug(kTag, "\u274C " + text); }
void modeError(const std::string& text) { log::debug(kTag, "\u26A0\uFE0F " + text); }
void unexpected(const std::string& text) { log::debug(kTag, "\U0001F4A5 " + text); }

// Rethrowing is how the type behind an exception_ptr is recovered. `error` must not be null,
// because rethrow_exception has no defined behaviour for that.
std::string describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// The alert the guarded launch waits on: the title "Error", the link could not be opened in the
// user's language (why goes to the log), a button that copies the link and an OK button.
Task<> showAlert(std::weak_ptr<ui::StateBase> page, std::string url) {
  std::shared_ptr<ui::StateBase> state = page.lock();
  // With the page gone there is no context to show a dialog from, so the failure is left to the
  // log.
  if (!state || !state->mounted()) co_return;
  // Made before the dialog call because `url` is moved into the builder there.
  std::string message = launchAlertText(ui::Localizations::of(state->context()), url);
  toolkit::async::Future<std::any> closed = ui::showDialog(
      state->context(),
      {.builder = [message = std::move(message), url = std::move(url)](ui::BuildContext& dialog) {
         ui::BuildContext* at = &dialog;
         return ui::AlertDialog::create(
             {.key = ui::ValueKey<std::string>::make("about-launch-alert"),
              .icon = ui::Icon::create({.icon = ui::IconData{0xe000}, .size = 28, .color = KorvelPalette::danger}),
              .title = ui::Text::create({.data = "Error",
                                         .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                .fontSize = 18,
                                                                .fontWeight = ui::FontWeight::w600}}),
              .content = ui::SingleChildScrollView::create(
                  {.child = ui::Text::create(
                       {.data = message, .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14}})}),
              .actions = {ui::TextButton::create(
                              {.key = ui::ValueKey<std::string>::make("about-launch-alert-copy"),
                               .onPressed = [at, url] { ui::clipboardOf(ui::WidgetsBinding::of(*at)).setText(url); },
                               .child = ui::Text::create({.data = ui::Localizations::of(*at).tr("copy")})}),
                          ui::TextButton::create({.key = ui::ValueKey<std::string>::make("about-launch-alert-ok"),
                                                  .onPressed = [at] { ui::Navigator::of(*at).pop(); },
                                                  .child = ui::Text::create({.data = "OK"})})}});
       }});
  // Lets go of the page before the wait; otherwise an open alert would keep a closed page alive.
  state.reset();
  // What the dialog returns or throws changes nothing here. The wait only makes the caller resume
  // after the alert has closed.
  try {
    co_await closed;
  } catch (...) {
  }
}

// One way of opening; an error counts as not opened and writes the mode's error line.
Task<bool> tryMode(std::string url, LaunchMode mode, std::string modeName) {
  bool opened = false;
  std::exception_ptr error;
  try {
    opened = co_await launchUrl(url, mode);
  } catch (...) {
    error = std::current_exception();
  }
  // An exception ends as false, just like a refused launch, so the caller goes on to its next
  // mode.
  if (error) {
    modeError(modeName + " failed: " + describe(error));
    co_return false;
  }
  step("LaunchMode." + modeName + " result: " + (opened ? "true" : "false"));
  co_return opened;
}

}  // namespace

// The arguments are taken by value, because the coroutine can outlive the caller's own string.
Task<> aboutLaunchGuarded(std::weak_ptr<ui::StateBase> page, std::string url) {
  std::exception_ptr error;
  try {
    // A malformed link takes the same path as an unexpected error: "not a link" reaches the log
    // through describe(), and the alert follows.
    if (!text::Url::parse(url)) throw std::invalid_argument("not a link");
    step("Attempting to launch: " + url);
    const bool can = co_await canLaunchUrl(url);
    step(std::string("canLaunchUrl result: ") + (can ? "true" : "false"));
    if (!can) {
      failure("Cannot launch URL: " + url);
      co_await showAlert(page, url);
      co_return;
    }
    bool opened = co_await tryMode(url, LaunchMode::externalApplication, "externalApplication");
    // Runs only when the first mode gave false. As tryMode turns exceptions into false, a first
    // mode that throws still leads to this attempt.
    if (!opened) opened = co_await tryMode(url, LaunchMode::platformDefault, "platformDefault");
    // The desktop has no in-app web view: the chain ends with the system's own handlers.
    if (opened) {
      success("Successfully launched: " + url);
      co_return;
    }
    failure("All launch modes failed for: " + url);
    co_await showAlert(page, url);
    co_return;
  } catch (...) {
    // C++ does not allow co_await inside a catch block, so the error is only stored here and the
    // alert is awaited after it.
    error = std::current_exception();
  }
  const std::string reason = describe(error);
  unexpected("Exception: " + reason);
  unexpected("Stack trace: (not recorded)");
  co_await showAlert(page, url);
}

// The result of the launch is not looked at, so a refused link, a failed launch and an exception
// all end the same way for the caller.
Task<> aboutLaunchQuiet(std::string url) {
  try {
    if (co_await canLaunchUrl(url)) co_await launchUrl(url, LaunchMode::externalApplication);
  } catch (...) {
    // Nothing is shown or reported for these links.
  }
}

// Works as the quiet form does, but leaves the way of opening to the platform.
Task<> aboutLaunchDefault(std::string url) {
  try {
    if (co_await canLaunchUrl(url)) co_await launchUrl(url, LaunchMode::platformDefault);
  } catch (...) {
  }
}

}  // namespace korvel::app
