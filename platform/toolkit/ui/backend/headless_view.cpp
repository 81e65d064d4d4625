#include "platform/toolkit/ui/backend/headless_view.h"

#include <cmath>
#include <system_error>

#include "platform/toolkit/ui/services/text_input_service.h"
#include "platform/toolkit/ui/backend/view_input.h"
#include "platform/toolkit/ui/rendering/box/render_view.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/widgets/binding/exit_request.h"

namespace korvel::toolkit::ui {

MediaQueryData HeadlessView::defaultData() {
  MediaQueryData data;
  data.size = Size(400, 720);
  data.devicePixelRatio = 1.0;
  return data;
}

HeadlessView::HeadlessView(async::Executor& executor, MediaQueryData data, Duration frameInterval)
    : _executor(executor),
      _binding(std::make_unique<WidgetsBinding>(executor, std::move(data), frameInterval)),
      _current(std::make_unique<WidgetsBinding::CurrentScope>(*_binding)),
      _exitGate(executor) {
  _binding->setService<TextInputService>(_textInput);
  _binding->setFrameSink([this](RenderView& view) { paint(view); });
  _exitGate.setHook([binding = _binding.get()] { return binding->service<AppExitCoordinator>().requestExit(); });
}

HeadlessView::~HeadlessView() {
  _current.reset();
  _binding.reset();
}

void HeadlessView::setMediaQueryData(MediaQueryData data) { _binding->handleMetricsChanged(std::move(data)); }

void HeadlessView::setPaintsFrames(bool paints) {
  if (paints == _paintsFrames) return;
  _paintsFrames = paints;
  if (!paints) return;
  _frame.invalidate();
  _binding->scheduler().scheduleFrame();
}

void HeadlessView::paint(RenderView& view) {
  if (!_paintsFrames) {
    // What was marked since is dropped: the next painted frame is painted whole.
    if (view.owner() != nullptr) view.owner()->takeNodesNeedingPaint();
    return;
  }
  _frame.paint(view, _background);
  ++_framesPainted;
}

Color HeadlessView::devicePixel(int x, int y) const {
  const QImage& frame = _frame.image();
  if (frame.isNull() || x < 0 || y < 0 || x >= frame.width() || y >= frame.height()) return Color();
  return Color(qUnpremultiply(frame.pixel(x, y)));
}

Color HeadlessView::pixel(Offset logical) const {
  const double dpr = _frame.image().isNull() ? 1.0 : _frame.image().devicePixelRatio();
  return devicePixel(int(std::floor(logical.dx * dpr)), int(std::floor(logical.dy * dpr)));
}

bool saveImagePng(const QImage& image, const std::filesystem::path& path) {
  if (image.isNull()) return false;
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  return image.save(QString::fromStdString(path.string()), "PNG");
}

bool HeadlessView::savePng(const std::filesystem::path& path) const { return saveImagePng(_frame.image(), path); }

void HeadlessView::sendPointerEvent(const PointerEvent& event) { _binding->handlePointerEvent(event); }

bool HeadlessView::sendKeyEvent(const KeyEvent& event) { return dispatchKeyEvent(*_binding, event); }

void HeadlessView::setLifecycleState(AppLifecycleState state) { stepLifecycleTo(*_binding, state); }

bool HeadlessView::requestExit(ExitRequestGate::Decided decided) {
  return _exitGate.request([this, decided](AppExitResponse response) {
    if (response == AppExitResponse::exit) setLifecycleState(AppLifecycleState::detached);
    if (decided) decided(response);
  });
}

}  // namespace korvel::toolkit::ui
