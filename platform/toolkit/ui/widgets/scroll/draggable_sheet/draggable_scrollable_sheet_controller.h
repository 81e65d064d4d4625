#pragma once

// DraggableScrollableController: moves a DraggableScrollableSheet from outside and reads
// its size.
//
//   auto sheet = std::make_shared<DraggableScrollableController>();
//   DraggableScrollableSheet::create({.controller = sheet, ...});
//   if (sheet->isAttached()) sheet->animateTo(0.9, 280ms, Curves::easeOut);   // Future<void>
//   sheet->jumpTo(0.25);
//   sheet->size();  sheet->pixels();  sheet->sizeToPixels(0.5);
//   sheet->addListener([&] { onSheetMoved(sheet->size()); });
//
// A controller drives one sheet at a time (the last one attached). Reading or moving a
// controller that is not attached throws std::logic_error; check isAttached() first.

#include <memory>

#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_extent.h"

namespace korvel::toolkit::ui {

class DraggableScrollableController {
 public:
  using ListenerId = ListenerList<>::Id;

  DraggableScrollableController() = default;
  ~DraggableScrollableController();
  DraggableScrollableController(const DraggableScrollableController&) = delete;
  DraggableScrollableController& operator=(const DraggableScrollableController&) = delete;

  bool isAttached() const { return _extent != nullptr; }
  // The sheet's size as a fraction of its available height.
  double size() const { return extent().size(); }
  double pixels() const { return extent().sizeToPixels(extent().size()); }
  double sizeToPixels(double size) const { return extent().sizeToPixels(size); }
  double pixelsToSize(double pixels) const { return extent().pixelsToSize(pixels); }

  async::Future<void> animateTo(double size, Duration duration, CurvePtr curve);
  void jumpTo(double size);

  // Called on every size change of the attached sheet.
  ListenerId addListener(std::function<void()> listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ListenerId id) { _listeners.remove(id); }

  // ---- used by the sheet ----
  void attach(std::shared_ptr<SheetExtent> extent);
  void detach(const SheetExtent& extent);

 private:
  SheetExtent& extent() const;

  std::shared_ptr<SheetExtent> _extent;
  SheetExtent::ListenerId _extentListener = 0;
  ListenerList<> _listeners;
};

}  // namespace korvel::toolkit::ui
