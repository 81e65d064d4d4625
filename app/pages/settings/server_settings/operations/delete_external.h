#pragma once

// Deleting an outside server the user added: ask, ask the backend; on success refresh the
// services and close the page with true; a failure shows above the delete button
// ("external_server_delete_failed" when the backend gave no text).
//
//   confirmAndDeleteExternal(page).ignore();
//   children.push_back(deleteExternalServerSection(page));

#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

class ServerSettingsState;

// Nothing while a delete runs.
toolkit::async::Task<void> confirmAndDeleteExternal(ServerSettingsState& page);

// The delete error (red) and "delete-external-server-button" (a loading indicator while
// deleting).
toolkit::ui::WidgetPtr deleteExternalServerSection(ServerSettingsState& page);

}  // namespace korvel::app
