/*
 * Holds the process's dialog in one shared slot; lookups get a non-owning pointer that installing
 * another can invalidate.
 */
#include "app/services/store/review/store_rating_dialog.h"

#include <utility>

namespace korvel::app {
namespace {

std::shared_ptr<StoreRatingDialog>& installed() {
  // Never deleted, so it stays usable during process exit.
  static std::shared_ptr<StoreRatingDialog>* const dialog = new std::shared_ptr<StoreRatingDialog>();
  return *dialog;
}

}  // namespace

StoreRatingDialog* storeRatingDialog() { return installed().get(); }

void installStoreRatingDialog(std::shared_ptr<StoreRatingDialog> dialog) { installed() = std::move(dialog); }

}  // namespace korvel::app
