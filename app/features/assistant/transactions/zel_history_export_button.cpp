/*
 * A press runs one coroutine that collects the history document and then hands its bytes to the
 * save dialog, while `_saving` makes the build show the spinner in place of the icon. The
 * coroutine holds the state only weakly across each wait, and afterwards asks `current` whether
 * the button still belongs to the conversation the save began with. Changes of the source arrive
 * through a listener that merely rebuilds, so `busy()` is read afresh in each build. Whichever way
 * a save ends, `_saving` is cleared if the state is still mounted, or the spinner would stay.
 */
#include "app/features/assistant/transactions/zel_history_export_button.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/services/artifact_export/protocol_artifact_exporter.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/notice_impression.h"
#include "lib/crypto/bytes.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {

namespace ui = toolkit::ui;
namespace async = toolkit::async;

namespace {

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

class ZelHistoryExportButtonState final : public ui::State<ZelHistoryExportButton> {
 public:
  using Weak = std::weak_ptr<ZelHistoryExportButtonState>;

  void initState() override { _listen(); }
  void didUpdateWidget(const ZelHistoryExportButton& old) override {
    // A rebuild with the same source keeps its listener. A save still running against the old
    // source is not stopped here; `current` later sees the different pointer and drops its
    // message.
    if (old.props.source != widget().props.source) _listen();
  }
  void dispose() override { _changes.reset(); }

  ui::WidgetPtr build(ui::BuildContext& context) override {
    const std::string tooltip = ui::Localizations::of(context).tr("zel_export");
    if (_saving) {
      return ui::Tooltip::create(
          {.message = tooltip,
           .child = ui::SizedBox::square(
               40, ui::Center::create({.child = ui::CircularProgressIndicator::create({.strokeWidth = 2, .size = 18})}),
               key(ZelHistoryExportButton::kSavingKey))});
    }
    ZelHistoryExportSource* source = widget().props.source;
    std::function<void()> press;
    // An empty `press` is what disables the button, both without a source and while the source is
    // busy.
    if (source != nullptr && !source->busy()) {
      Weak weak = self();
      // The callback captures a weak pointer, so a widget that outlasts the state does not keep it
      // alive. Nobody awaits the task, hence `ignore`.
      press = [weak] { _save(weak).ignore(); };
    }
    return ui::IconButton::create({.key = key(ZelHistoryExportButton::kButtonKey),
                                   .icon = AppIcons::download,
                                   .onPressed = std::move(press),
                                   .iconSize = 22,
                                   .tooltip = tooltip,
                                   .semanticLabel = tooltip});
  }

 private:
  std::shared_ptr<ZelHistoryExportButtonState> self() {
    return std::static_pointer_cast<ZelHistoryExportButtonState>(shared_from_this());
  }

  void _listen() {
    // The old handle goes before the null check, so a button left without a source no longer hears
    // the previous one.
    _changes.reset();
    ZelHistoryExportSource* source = widget().props.source;
    if (source == nullptr) return;
    const std::weak_ptr<ui::StateBase> weak = weak_from_this();
    _changes = source->listen([weak] {
      auto me = std::static_pointer_cast<ZelHistoryExportButtonState>(weak.lock());
      // No field changes here: the empty `setState` only asks for a rebuild.
      if (me && me->mounted()) me->setState([] {});
    });
  }

  // A still-mounted button whose conversation is the one the save started with.
  static std::shared_ptr<ZelHistoryExportButtonState> current(const Weak& weak, ZelHistoryExportSource* source,
                                                               int generation) {
    // The order matters: the source is dereferenced last, once a mounted button is known to hold
    // that same pointer.
    auto me = weak.lock();
    if (!me || !me->mounted() || me->widget().props.source != source || source->generation() != generation) return nullptr;
    return me;
  }

  void _showMessage(bool saved, int generation) {
    ui::SnackBarMessengerState* messenger = ui::SnackBarMessenger::maybeOf(context());
    if (messenger == nullptr) return;
    const std::string text = ui::Localizations::of(context()).tr(saved ? "zel_export_saved" : "zel_export_failed");
    ZelHistoryExportSource* source = widget().props.source;
    const char* reason = saved ? "zel_history_export_saved" : "operation_failed";
    messenger
        ->showSnackBar({.content = NoticeImpression::create(
                            {.reason = reason,
                             .severity = saved ? "info" : "error",
                             .presentation = "snackbar",
                             .identity = reason,
                             .isStillCurrent = [source, generation] { return source->generation() == generation; },
                             .child = ui::Text::create({.data = text})})})
        .ignore();
  }

  // Call it only on a state that `current` has just returned, since both steps need a mounted
  // button.
  void _finish(bool saved, int generation) {
    _showMessage(saved, generation);
    setState([this] { _saving = false; });
  }

  // Static, with the weak pointer taken by value: the coroutine owns its copy and has no `this`
  // that could dangle when the button goes during a wait.
  static async::Task<> _save(Weak weak) {
    auto me = weak.lock();
    // Checked again although the build already withholds the callback, because a second press can
    // arrive before the rebuild; it finds `_saving` set and ends here.
    if (!me || !me->mounted() || me->_saving) co_return;
    ZelHistoryExportSource* source = me->widget().props.source;
    if (source == nullptr || source->busy()) co_return;
    // Noted before the first wait. If it is 7 here and a clear raises it to 8 during the export,
    // `current` returns null and the document is dropped before any dialog opens.
    const int generation = source->generation();
    me->setState([&] { me->_saving = true; });
    me.reset();

    std::optional<std::string> document;
    try {
      document = co_await source->exportHistory();
    } catch (...) {
      // The kind of failure is not kept: an empty document leads to the same message for each.
      document.reset();
    }
    me = current(weak, source, generation);
    // Null does not mean unmounted: the button may still be on screen with a newer conversation,
    // and then its spinner has to be taken down.
    if (!me) {
      // Gone, or the conversation changed under the export: no message.
      if (auto still = weak.lock(); still && still->mounted()) still->setState([&] { still->_saving = false; });
      co_return;
    }
    if (!document) {
      me->_finish(false, generation);
      co_return;
    }
    me.reset();

    std::optional<ArtifactExportStatus> status;
    try {
      status = co_await ProtocolArtifactExporter::instance().saveFile(ZelHistoryExportButton::kFileName,
                                                                      ZelHistoryExportButton::kMediaType,
                                                                      crypto::toBytes(*document));
    } catch (...) {
      status.reset();
    }
    // The file may already be written at this point; if the conversation has changed meanwhile,
    // the outcome still goes unreported.
    me = current(weak, source, generation);
    if (!me) {
      if (auto still = weak.lock(); still && still->mounted()) still->setState([&] { still->_saving = false; });
      co_return;
    }
    // An empty status, left by a save that threw, equals neither `cancelled` nor `completed`, so
    // it passes this test and is reported below as a failure.
    if (status == ArtifactExportStatus::cancelled) {
      me->setState([&] { me->_saving = false; });
      co_return;
    }
    me->_finish(status == ArtifactExportStatus::completed, generation);
  }

  bool _saving = false;
  async::ListenerHandle _changes;
};

}  // namespace

std::shared_ptr<ui::StateBase> ZelHistoryExportButton::createState() const {
  return std::make_shared<ZelHistoryExportButtonState>();
}

}  // namespace korvel::app
