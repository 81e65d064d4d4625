#pragma once

// What opening a push message reaches in this build (PushOpenPages), each entry answered by
// its page or service. Entries left empty are pages and stores this build does not have yet:
// the server notifications store (its forced refresh and its mark by title and body), the
// announcements store with its announcement sheet, the app badge, the assistant's
// confirmation notice and the notice sheet with offer buttons.

#include "app/services/notifications/opening/push_open_pages.h"

namespace korvel::app {

PushOpenPages defaultPushOpenPages();

}  // namespace korvel::app
