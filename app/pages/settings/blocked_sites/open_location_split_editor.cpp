/*
 * Runs the installed loader for the split editor and reports its failure in a snack bar. The
 * caller's element is held only weakly during the wait, so a closed page can go away while the
 * editor is open. One currency test, which asks for a mounted element and an unchanged account,
 * guards the start, is handed to the loader and decides whether a failure is still shown.
 */
#include "app/pages/settings/blocked_sites/open_location_split_editor.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "app/pages/settings/blocked_sites/blocked_sites_page.h"
#include "app/services/api/my_api_account_client.h"
#include "app/widgets/notice_impression.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/element.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace async = toolkit::async;
namespace ui = toolkit::ui;

namespace {

LocationSplitEditorLoader& loaderSlot() {
  static auto* slot = new LocationSplitEditorLoader();  // process-wide, never freed
  return *slot;
}

// An exception_ptr can be read only by throwing it again. Anything not derived from std::exception
// gets the general text.
std::string messageOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return "Operation failed";
}

async::Task<> openTask(std::weak_ptr<ui::Element> element, AccountRequestScope scope) {
  std::shared_ptr<ui::Element> held = element.lock();
  const CurrencyTest isCurrent = [element, scope] {
    const std::shared_ptr<ui::Element> e = element.lock();
    return e && e->mounted() && scope.isCurrent();
  };
  if (!held || !isCurrent()) co_return;
  // The message area is taken before the loads: the page may be gone when they fail.
  ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(*held);
  std::weak_ptr<ui::StateBase> weakMessenger;
  if (messenger != nullptr) weakMessenger = messenger->weak_from_this();
  const LocationSplitEditorLoader& loader = loaderSlot();
  if (!loader) co_return;
  std::exception_ptr failure;
  try {
    // The loader takes the element by reference, so it is held across the call and let go before
    // the wait.
    async::Future<void> editing = loader(*held, scope, isCurrent);
    held.reset();
    co_await editing;
  } catch (...) {
    failure = std::current_exception();
  }
  // Success needs no message, and a failure that comes after the page closed or the account
  // changed is dropped.
  if (!failure || !isCurrent()) co_return;
  auto shownMessenger = std::static_pointer_cast<ui::SnackBarMessengerState>(weakMessenger.lock());
  if (!shownMessenger || !shownMessenger->mounted()) co_return;
  shownMessenger
      ->showSnackBar({.content = NoticeImpression::create({.reason = "operation_failed",
                                                            .severity = "error",
                                                            .presentation = "snackbar",
                                                            .screen = BlockedSitesPage::kScreenName,
                                                            .identity = "operation_failed",
                                                            .isStillCurrent = isCurrent,
                                                            .child = ui::Text::create({.data = messageOf(failure)})})})
      .ignore();
}

}  // namespace

// Passing an empty loader uninstalls it; opening the editor then ends at once without a message.
void setLocationSplitEditorLoader(LocationSplitEditorLoader loader) { loaderSlot() = std::move(loader); }

// The scope is captured at the call, before any loading starts.
async::Future<void> openLocationSplitEditor(ui::BuildContext& context) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  return openTask(context.element().weak_from_this(), scope).future();
}

}  // namespace korvel::app
