#include "platform/toolkit/ui/backend/system_clipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"
#include "platform/toolkit/ui/backend/window_view.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::toolkit::ui {
namespace {

// The window back end copies through the system clipboard, and says when it took a text.
TEST(SystemClipboardTest, TheWindowsClipboardIsTheSystemOne) {
  backend_testing::ensureGui();
  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  WindowView view(executor, ViewWindowOptions{.size = {100, 100}});
  Clipboard& clipboard = clipboardOf(view.binding());
  EXPECT_NE(dynamic_cast<SystemClipboard*>(&clipboard), nullptr);

  EXPECT_TRUE(clipboard.trySetText("vless://id@h.test:443#Ünïcode"));
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "vless://id@h.test:443#Ünïcode");
  EXPECT_EQ(clipboard.text(), std::optional<std::string>("vless://id@h.test:443#Ünïcode"));

  QGuiApplication::clipboard()->setText("from another program");
  EXPECT_EQ(clipboard.text(), std::optional<std::string>("from another program"));
}

}  // namespace
}  // namespace korvel::toolkit::ui
