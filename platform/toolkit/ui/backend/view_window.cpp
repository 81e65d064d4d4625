#include "platform/toolkit/ui/backend/view_window.h"

#include <cstring>

#include <QCloseEvent>
#include <QPainter>
#include <QPointer>

#include <memory>
#include <optional>

#include "platform/toolkit/ui/backend/qt_key_translation.h"

namespace korvel::toolkit::ui {

ViewWindow::ViewWindow(async::Executor& executor, ViewWindowOptions options)
    : _executor(executor), _ratioOverride(options.devicePixelRatio), _platform(std::move(options.platform)),
      _exitGate(executor) {
  resize(int(std::lround(options.size.width)), int(std::lround(options.size.height)));
  if (!options.title.empty()) setTitle(QString::fromStdString(options.title));
  _textInput.onFocusObjectChanged = [this] { emit focusObjectChanged(focusObject()); };
  connect(this, &QWindow::windowStateChanged, this, [this] { updateLifecycle(); });
  connect(this, &QWindow::activeChanged, this, [this] {
    if (!isActive()) dropInput();
    updateLifecycle();
  });
  connect(this, &QWindow::visibleChanged, this, [this] { updateLifecycle(); });
  connect(this, &QWindow::screenChanged, this, [this] { notifyMetrics(); });
}

ViewWindow::~ViewWindow() {
  // Nothing may call back into a window being destroyed.
  _textInput.onFocusObjectChanged = nullptr;
}

// ---- view ----

Size ViewWindow::logicalSize() const { return {double(width()), double(height())}; }

double ViewWindow::effectiveDevicePixelRatio() const {
  return _ratioOverride.value_or(devicePixelRatio());
}

void ViewWindow::setDevicePixelRatioOverride(std::optional<double> ratio) {
  _ratioOverride = ratio;
  notifyMetrics();
}

void ViewWindow::setPlatformData(MediaQueryData platform) {
  _platform = std::move(platform);
  notifyMetrics();
}

MediaQueryData ViewWindow::mediaQueryData() const {
  MediaQueryData data = _platform;
  data.size = logicalSize();
  data.devicePixelRatio = effectiveDevicePixelRatio();
  return data;
}

void ViewWindow::notifyMetrics() {
  const MediaQueryData data = mediaQueryData();
  if (_lastMetrics == data) return;
  _lastMetrics = data;
  if (onMetricsChanged) onMetricsChanged(data);
}

// ---- state ----

WindowCondition ViewWindow::condition() const {
  return WindowCondition{
      .closed = _closed,
      .visible = isVisible(),
      .minimized = (windowStates() & Qt::WindowMinimized) != 0,
      .exposed = isExposed(),
      .active = isActive(),
  };
}

void ViewWindow::updateLifecycle() {
  const AppLifecycleState next = lifecycleStateFor(condition());
  if (next == _lifecycle) return;
  const auto steps = lifecycleSteps(_lifecycle, next);
  for (AppLifecycleState step : steps) {
    _lifecycle = step;
    if (onLifecycleStateChanged) onLifecycleStateChanged(step);
  }
}

void ViewWindow::requestClose() {
  if (_closed) return;
  close();
}

void ViewWindow::closeEvent(QCloseEvent* event) {
  if (_closed) {
    event->accept();
    return;
  }
  if (!_closeAllowed) {
    // Ask first. An answer that comes later closes the window again with the close
    // allowed; one given at once (no hook, a hook that failed) decides this close.
    auto immediate = std::make_shared<std::optional<AppExitResponse>>();
    auto asking = std::make_shared<bool>(true);
    QPointer<ViewWindow> self(this);
    _exitGate.request([self, immediate, asking](AppExitResponse response) {
      if (*asking) {
        *immediate = response;
        return;
      }
      if (self.isNull() || response != AppExitResponse::exit) return;
      self->_closeAllowed = true;
      self->close();
    });
    *asking = false;
    if (*immediate != AppExitResponse::exit) {
      event->ignore();
      return;
    }
  }
  event->accept();
  dropInput();
  _closed = true;
  updateLifecycle();
  if (onClosed) onClosed();
}

// ---- frames ----

void ViewWindow::present(QImage frame) {
  _frame = std::move(frame);
  update();
}

void ViewWindow::present(const QImage& frame, const QRegion& damage) {
  if (_frame.isNull() || _frame.size() != frame.size() || _frame.format() != frame.format() ||
      _frame.devicePixelRatio() != frame.devicePixelRatio() || frame.depth() != 32) {
    present(frame.copy());
    return;
  }
  const double dpr = frame.devicePixelRatio() > 0 ? frame.devicePixelRatio() : 1.0;
  QRegion logical;
  for (const QRect& damaged : damage) {
    const QRect rect = damaged & frame.rect();
    if (rect.isEmpty()) continue;
    const std::size_t bytes = std::size_t(rect.width()) * 4;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
      std::memcpy(_frame.scanLine(y) + std::size_t(rect.left()) * 4, frame.constScanLine(y) + std::size_t(rect.left()) * 4,
                  bytes);
    }
    logical += QRectF(rect.x() / dpr, rect.y() / dpr, rect.width() / dpr, rect.height() / dpr).toAlignedRect();
  }
  if (!logical.isEmpty()) update(logical);
}

void ViewWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (_frame.isNull()) {
    painter.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    return;
  }
  // The frame carries its own ratio, so it lands at logical size whatever the store's.
  painter.drawImage(QPointF(0, 0), _frame);
}

void ViewWindow::exposeEvent(QExposeEvent* event) {
  QRasterWindow::exposeEvent(event);
  updateLifecycle();
}

void ViewWindow::resizeEvent(QResizeEvent* event) {
  QRasterWindow::resizeEvent(event);
  notifyMetrics();
}

void ViewWindow::showEvent(QShowEvent* event) {
  QRasterWindow::showEvent(event);
  notifyMetrics();
  updateLifecycle();
}

void ViewWindow::hideEvent(QHideEvent* event) {
  QRasterWindow::hideEvent(event);
  dropInput();
  updateLifecycle();
}

void ViewWindow::focusInEvent(QFocusEvent* event) {
  QRasterWindow::focusInEvent(event);
  if (onFocusChanged) onFocusChanged(true);
  updateLifecycle();
}

void ViewWindow::focusOutEvent(QFocusEvent* event) {
  QRasterWindow::focusOutEvent(event);
  dropInput();
  if (onFocusChanged) onFocusChanged(false);
  updateLifecycle();
}

bool ViewWindow::event(QEvent* event) {
  // Another window or a popup took the mouse mid-press: its release will not come here.
  if (event->type() == QEvent::UngrabMouse) dropInput();
  return QRasterWindow::event(event);
}

// ---- input ----

void ViewWindow::dropInput() {
  const time::MonoTime now = _executor.now();
  if (auto cancel = _pointer.cancel(now); cancel && onPointerEvent) onPointerEvent(*cancel);
  for (const KeyEvent& up : _keys.releaseAll(now)) {
    if (onKeyEvent) onKeyEvent(up);
  }
}

void ViewWindow::handleMouse(QMouseEvent* event) {
  const auto translated = _pointer.translate(*event, _executor.now());
  if (translated && onPointerEvent) onPointerEvent(*translated);
  event->accept();
}

void ViewWindow::mousePressEvent(QMouseEvent* event) { handleMouse(event); }
void ViewWindow::mouseReleaseEvent(QMouseEvent* event) { handleMouse(event); }
void ViewWindow::mouseMoveEvent(QMouseEvent* event) { handleMouse(event); }
// The press it repeats was already reported.
void ViewWindow::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void ViewWindow::wheelEvent(QWheelEvent* event) {
  const auto translated = _pointer.translateWheel(*event, _executor.now());
  if (translated && onPointerEvent) onPointerEvent(*translated);
  event->accept();
}

void ViewWindow::handleKey(QKeyEvent* event) {
  const auto translated = translateQtKeyEvent(*event, _executor.now());
  const auto consistent = translated ? _keys.process(*translated) : std::nullopt;
  const bool handled = consistent && onKeyEvent && onKeyEvent(*consistent);
  event->setAccepted(handled);
}

void ViewWindow::keyPressEvent(QKeyEvent* event) { handleKey(event); }
void ViewWindow::keyReleaseEvent(QKeyEvent* event) { handleKey(event); }

// ---- text input ----

QObject* ViewWindow::focusObject() const {
  if (_textInput.client()) return const_cast<QtInputMethodBridge*>(&_textInput);
  return const_cast<ViewWindow*>(this);
}

}  // namespace korvel::toolkit::ui
