#pragma once

// The app store's own rating dialog, where a store exists: whether it can be shown now and a
// request to show it. A build for a platform with an app store installs one at start beside
// its store plug-in; this platform has none and installs none, so the rating prompt finds no
// dialog (storeRatingDialog() is null) and asks for nothing.
//
//   StoreRatingDialog* dialog = storeRatingDialog();
//   if (dialog && co_await dialog->isAvailable()) co_await dialog->requestReview();

#include <memory>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class StoreRatingDialog {
 public:
  virtual ~StoreRatingDialog() = default;
  // Whether the store would show its dialog now; may fail.
  virtual toolkit::async::Future<bool> isAvailable() = 0;
  // Hands the request to the store; completes once handed over (the store decides whether the
  // user sees anything); may fail.
  virtual toolkit::async::Future<void> requestReview() = 0;
};

// The installed dialog, or null (always null on this platform).
StoreRatingDialog* storeRatingDialog();
// Installs the process's dialog (a store build at start; a test's stand-in for the store's);
// null removes it.
void installStoreRatingDialog(std::shared_ptr<StoreRatingDialog> dialog);

}  // namespace korvel::app
