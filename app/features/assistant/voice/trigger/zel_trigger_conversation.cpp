/*
 * Passes each call straight on to the controller; load drops the future it gets, so a caller
 * learns the outcome only by asking loaded or busy later.
 */
#include "app/features/assistant/voice/trigger/zel_trigger_conversation.h"

#include "app/features/assistant/zel_controller.h"

namespace korvel::app::zel_trigger_conversation {

bool isOpen(const ZelController& zel) { return zel.isOpen(); }
int unreadCount(const ZelController& zel) { return zel.unreadCount(); }
bool busy(const ZelController& zel) { return zel.busy(); }
bool loaded(const ZelController& zel) { return zel.loaded(); }
void toggle(ZelController& zel) { zel.toggle(); }
void load(ZelController& zel) { zel.load().future().ignore(); }

}  // namespace korvel::app::zel_trigger_conversation
