#pragma once

// Overlay: a stack of entries that can be inserted and removed from anywhere (routes,
// dialogs, banners). The first entry is at the back.
//
//   auto entry = OverlayEntry::make({.builder = [](BuildContext&) { return toast; }});
//   Overlay::of(context).insert(entry);            // at the top (or above / below another)
//   entry->markNeedsBuild();                        // its builder runs again next frame
//   entry->remove();                                // gone next frame
//
// An opaque entry covers the whole overlay: the entries below it are not built, unless
// they maintain their state, in which case they stay mounted but offstage (not painted, no
// hits, tickers muted). Each entry keeps its element and state while the list changes
// around it. Entries get the overlay's full size (a Stack with StackFit::expand), so an
// entry positions its content itself (Align, Positioned inside its own Stack, ...).
//
// Overlay::of(context, rootOverlay) finds the nearest (or the farthest) enclosing overlay;
// maybeOf answers null when there is none.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::toolkit::ui {

class OverlayState;

struct OverlayEntryOptions {
  WidgetBuilder builder;
  bool opaque = false;
  bool maintainState = false;
  std::string debugLabel;
};

class OverlayEntry final : public std::enable_shared_from_this<OverlayEntry> {
 public:
  explicit OverlayEntry(OverlayEntryOptions options);
  static std::shared_ptr<OverlayEntry> make(OverlayEntryOptions options) {
    return std::make_shared<OverlayEntry>(std::move(options));
  }

  bool opaque() const { return _options.opaque; }
  void setOpaque(bool opaque);
  bool maintainState() const { return _options.maintainState; }
  void setMaintainState(bool maintainState);

  // Whether it is in an overlay.
  bool mounted() const { return _overlay != nullptr; }
  // Takes it out of its overlay (nothing when it is in none).
  void remove();
  // Runs the builder again in the next frame.
  void markNeedsBuild();

  const WidgetBuilder& builder() const { return _options.builder; }
  const GlobalKeyRef& globalKey() const { return _key; }
  const std::string& debugLabel() const { return _options.debugLabel; }

 private:
  friend class OverlayState;
  OverlayEntryOptions _options;
  GlobalKeyRef _key;
  // The widget holding the entry's place, made once: an unchanged entry is not rebuilt
  // when the overlay's list changes.
  WidgetPtr _widget;
  OverlayState* _overlay = nullptr;
};

using OverlayEntryPtr = std::shared_ptr<OverlayEntry>;

struct OverlayProps {
  KeyRef key;
  std::vector<OverlayEntryPtr> initialEntries;
};

class Overlay final : public PropsWidget<Overlay, StatefulWidget, OverlayProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;

  // The nearest (rootOverlay: the farthest) enclosing overlay; throws std::logic_error
  // when there is none.
  static OverlayState& of(const BuildContext& context, bool rootOverlay = false);
  static OverlayState* maybeOf(const BuildContext& context, bool rootOverlay = false);
};

class OverlayState final : public State<Overlay> {
 public:
  ~OverlayState() override;

  // Inserts at the top, or just above / below `anchor` (which must be in this overlay).
  void insert(const OverlayEntryPtr& entry, const OverlayEntryPtr& below = nullptr,
              const OverlayEntryPtr& above = nullptr);
  void insertAll(const std::vector<OverlayEntryPtr>& entries, const OverlayEntryPtr& below = nullptr,
                 const OverlayEntryPtr& above = nullptr);
  // Takes `entry` out (nothing when it is not here).
  void remove(OverlayEntry& entry);
  // The entries, back to front.
  const std::vector<OverlayEntryPtr>& entries() const { return _entries; }
  bool contains(const OverlayEntry& entry) const;

  void initState() override;
  void dispose() override;
  WidgetPtr build(BuildContext& context) override;

 private:
  friend class OverlayEntry;
  // Where to insert for the given anchors; throws std::invalid_argument for a foreign anchor.
  std::size_t insertionIndex(const OverlayEntryPtr& below, const OverlayEntryPtr& above) const;
  void adopt(const OverlayEntryPtr& entry);
  void changed();

  std::vector<OverlayEntryPtr> _entries;
};

}  // namespace korvel::toolkit::ui
