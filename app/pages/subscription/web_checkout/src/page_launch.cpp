/*
 * Opens a link with the system's handlers and, when none takes it, shows an alert from which the
 * user can copy it. launchReporting checks that the link parses and has a handler, then tries the
 * external application and after it the platform default, logging the steps under one tag. Its
 * result tells whether something opened, which openWebPayment uses to go on as if the browser had
 * answered; launch is the same chain for callers that do not need the result.
 */
#include "app/pages/subscription/web_checkout/page_launch.h"

#include <exception>
#include <utility>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/widgets/korvel_palette.h"
#include "lib/log/log.h"
#include "lib/text/url.h"
#include "platform/plugins/url_launcher/url_launcher.h"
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

constexpr std::string_view kLaunchTag = "[URL LAUNCH]";

void note(std::string_view url, std::string_view step) {
  log::debug(kLaunchTag, urlForLog(url) + ": " + std::string(step));
}

// The alert: the fixed title "Error", the text of launchAlertText, a button that puts the link
// on the clipboard and an OK button.
void showAlert(SubscriptionPageState& page, std::string url) {
  // The launch attempts are awaited, so the page may be gone by now; without its context there are
  // no texts and no place for a dialog.
  if (!page.mounted()) return;
  std::string text = launchAlertText(ui::Localizations::of(page.context()), url);
  ui::showDialog(
      page.context(),
      {.builder =
           [text = std::move(text), url = std::move(url)](ui::BuildContext& dialog) {
             // The buttons work through the dialog's own context. The copy button leaves the alert
             // open, and OK closes it.
             ui::BuildContext* at = &dialog;
             return ui::AlertDialog::create(
                 {.key = ui::ValueKey<std::string>::make("url-launch-alert"),
                  .title = ui::Text::create({.data = "Error",
                                             .style = ui::TextStyle{.color = KorvelPalette::white,
                                                                    .fontSize = 18,
                                                                    .fontWeight = ui::FontWeight::w600}}),
                  .content = ui::SingleChildScrollView::create(
                      {.child = ui::Text::create(
                           {.data = text, .style = ui::TextStyle{.color = KorvelPalette::white, .fontSize = 14}})}),
                  .actions = {ui::TextButton::create(
                                  {.key = ui::ValueKey<std::string>::make(kLaunchAlertCopyKey),
                                   .onPressed = [at, url] { ui::clipboardOf(ui::WidgetsBinding::of(*at)).setText(url); },
                                   .child = ui::Text::create({.data = ui::Localizations::of(*at).tr("copy")})}),
                              ui::TextButton::create({.onPressed = [at] { ui::Navigator::of(*at).pop(); },
                                                      .child = ui::Text::create({.data = "OK"})})}});
           }})
      .ignore();
}

// An exception counts as "not opened". This lets the chain go on to the next mode instead of
// ending in launchReporting's error branch.
Task<bool> tryMode(std::string url, LaunchMode mode) {
  bool opened = false;
  try {
    {
      auto awaiting1 = launchUrl(url, mode);
      opened = co_await awaiting1;
    }
  } catch (...) {
    opened = false;
  }
  co_return opened;
}

}  // namespace

std::string launchAlertText(const toolkit::l10n::Localizations& texts, std::string_view url) {
  return texts.tr("url_launch_failed", {{"url", std::string(url)}});
}

// Reduces a link to scheme and host, so that the path and query of a payment link stay out of the
// log. A mailto link, which has no host, becomes "mailto:".
std::string urlForLog(std::string_view url) {
  const std::optional<text::Url> parsed = text::Url::parse(url);
  if (!parsed || parsed->schemeLower().empty()) return "<unreadable link>";
  if (parsed->host().empty()) return parsed->schemeLower() + ":";
  return parsed->schemeLower() + "://" + parsed->host();
}

// A link that does not parse throws from here as well, since nothing in this function catches it.
Task<void> launch(std::shared_ptr<SubscriptionPageState> page, std::string url) {
  auto awaiting1 = launchReporting(std::move(page), std::move(url));
  co_await awaiting1;
}

// Returns true once a handler took the link; false means the alert was requested.
Task<bool> launchReporting(std::shared_ptr<SubscriptionPageState> page, std::string url) {
  // This check stands before the try block, so the exception reaches the caller and no alert
  // appears. Errors after this point end in the alert and false.
  if (!text::Url::parse(url)) {
    note(url, "not a URL");
    throw std::invalid_argument("not a URL");
  }
  std::string failure;
  try {
    const bool handled = plugins::isLaunchableUrl(url);
    note(url, handled ? "can launch" : "cannot launch");
    // With no handler for the link, both launch modes are skipped.
    if (!handled) {
      showAlert(*page, url);
      co_return false;
    }
    auto awaiting2 = tryMode(url, LaunchMode::externalApplication);
    bool opened = co_await awaiting2;
    note(url, opened ? "external application: opened" : "external application: not opened");
    // The second mode runs after a failed first one, so a link that opened is not opened again.
    if (!opened) {
      {
        auto awaiting3 = tryMode(url, LaunchMode::platformDefault);
        opened = co_await awaiting3;
      }
      note(url, opened ? "platform default: opened" : "platform default: not opened");
    }
    // This platform has no in-app web view (none that would show the page's address), so the
    // chain ends with the system's handlers.
    if (opened) co_return true;
    showAlert(*page, url);
    co_return false;
  } catch (const std::exception& e) {
    // The text is carried out of the handlers so that both kinds of exception share one ending: a
    // log entry, the alert and false.
    failure = e.what();
  } catch (...) {
    failure = "unknown error";
  }
  note(url, "error: " + failure);
  showAlert(*page, url);
  co_return false;
}

}  // namespace korvel::app
