#pragma once

// What the trigger reads of the assistant's conversation (ZelController) and asks of it:
// whether the panel is open, the unread replies, whether an operation runs and whether the
// conversation was loaded; the toggle and the first load.

namespace korvel::app {

class ZelController;

namespace zel_trigger_conversation {

bool isOpen(const ZelController& zel);
int unreadCount(const ZelController& zel);
bool busy(const ZelController& zel);
bool loaded(const ZelController& zel);
void toggle(ZelController& zel);
void load(ZelController& zel);

}  // namespace zel_trigger_conversation
}  // namespace korvel::app
