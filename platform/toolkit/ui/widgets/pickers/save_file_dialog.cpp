#include "platform/toolkit/ui/widgets/pickers/save_file_dialog.h"

#include <any>
#include <memory>
#include <utility>

#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/widgets/focus/focus_node.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/pickers/folder_listing.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/text/text.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::toolkit::ui {

namespace {

namespace fs = std::filesystem;

constexpr IconData kArrowUpward{0xe5d8};
constexpr IconData kFolder{0xe2c7};
constexpr IconData kFile{0xe24d};
constexpr double kRowHeight = 40;
constexpr double kListHeight = 240;

KeyRef key(std::string name) { return ValueKey<std::string>::make(std::move(name)); }

// The name the field's text saves as, or none when it names no file of this folder.
std::optional<std::string> savedName(std::string_view typed, const std::string& extension) {
  std::string name(text::trim(typed));
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  const bool hasExtension = name.size() >= extension.size() &&
                            text::equalsIgnoringAsciiCase(std::string_view(name).substr(name.size() - extension.size()),
                                                          extension);
  if (!hasExtension) name += extension;
  return name;
}

// `folder` when it is one, else its nearest existing ancestor (the root at last).
fs::path existingFolder(fs::path folder) {
  std::error_code error;
  if (folder.empty()) folder = fs::current_path(error);
  folder = folder.lexically_normal();
  while (!fs::is_directory(folder, error) && folder.has_relative_path()) folder = folder.parent_path();
  return folder.empty() ? fs::path("/") : folder;
}

class SaveFileDialogState final : public State<SaveFileDialog> {
 public:
  void initState() override {
    _name = std::make_shared<TextEditingController>(widget().props.suggestedName);
    _folder = existingFolder(widget().props.folder);
    _listing = listFolder(_folder);
  }

  WidgetPtr build(BuildContext& context) override {
    const SaveFileDialogOptions& p = widget().props;
    const ThemeData& theme = Theme::of(context);
    const ColorScheme& s = theme.colorScheme;
    std::weak_ptr<SaveFileDialogState> weak = std::static_pointer_cast<SaveFileDialogState>(shared_from_this());
    auto act = [weak](void (SaveFileDialogState::*fn)()) {
      return [weak, fn] {
        if (auto me = weak.lock(); me && me->mounted()) ((*me).*fn)();
      };
    };

    const bool atRoot = !_folder.has_relative_path();
    WidgetPtr header = Row::create({.children = {
        IconButton::create({.key = key(kSaveFileUpKey),
                            .icon = kArrowUpward,
                            .onPressed = atRoot ? nullptr : std::function<void()>(act(&SaveFileDialogState::up)),
                            .tooltip = p.texts.up,
                            .semanticLabel = p.texts.up}),
        SizedBox::create({.width = 8}),
        Expanded::create({.child = Text::create({.key = key(kSaveFileFolderKey),
                                                 .data = _folder.string(),
                                                 .style = theme.textTheme.bodySmall.withColor(s.onSurfaceVariant),
                                                 .maxLines = 1,
                                                 .overflow = TextOverflow::ellipsis})}),
    }});

    WidgetPtr list;
    if (!_listing.readable) {
      list = Center::create({.child = Text::create({.data = p.texts.folderUnreadable,
                                                    .style = theme.textTheme.bodyMedium.withColor(s.onSurfaceVariant)})});
    } else {
      const auto entries = std::make_shared<const std::vector<FolderEntry>>(_listing.entries);
      // A new key per folder: each folder's list starts at its top.
      list = ListView::create({.key = key("save-file-list:" + _folder.string()),
                               .itemExtent = kRowHeight,
                               .itemCount = static_cast<int>(entries->size()),
                               .itemBuilder = [weak, entries](BuildContext& c, int i) -> WidgetPtr {
                                 auto me = weak.lock();
                                 return me ? me->entryRow(c, (*entries)[static_cast<std::size_t>(i)]) : SizedBox::shrink();
                               }});
    }

    const bool canSave = savedName(_name->text(), p.extension).has_value();
    WidgetPtr field = TextField::create(
        {.key = key(kSaveFileNameKey),
         .controller = _name,
         .focusNode = _nameFocus,
         .decoration = {.labelText = p.texts.name},
         .autofocus = true,
         .autocorrect = false,
         .enableSuggestions = false,
         .onChanged = [weak](const std::string&) {
           if (auto me = weak.lock(); me && me->mounted()) me->setState();
         },
         .onSubmitted = [weak](const std::string&) {
           if (auto me = weak.lock(); me && me->mounted()) me->save();
         }});

    return AlertDialog::create(
        {.key = p.key ? p.key : key(kSaveFileDialogKey),
         .title = Text::create({.data = p.texts.title}),
         .content = Column::create({.mainAxisSize = MainAxisSize::min,
                                    .crossAxisAlignment = CrossAxisAlignment::stretch,
                                    .children = {header, SizedBox::create({.height = kListHeight, .child = list}),
                                                 SizedBox::create({.height = 12}), field}}),
         .actions = {TextButton::create({.key = key(kSaveFileCancelKey),
                                         .onPressed = act(&SaveFileDialogState::cancel),
                                         .child = Text::create({.data = p.texts.cancel})}),
                     TextButton::create({.key = key(kSaveFileSaveKey),
                                         .onPressed = canSave ? std::function<void()>(act(&SaveFileDialogState::save)) : nullptr,
                                         .child = Text::create({.data = p.texts.save})})}});
  }

 private:
  WidgetPtr entryRow(BuildContext& context, const FolderEntry& entry) {
    const ThemeData& theme = Theme::of(context);
    std::weak_ptr<SaveFileDialogState> weak = std::static_pointer_cast<SaveFileDialogState>(shared_from_this());
    std::function<void()> pick = [weak, entry] {
      auto me = weak.lock();
      if (!me || !me->mounted()) return;
      if (entry.folder) {
        me->open(me->_folder / entry.name);
      } else {
        me->_name->setText(entry.name);
        me->setState();
      }
    };
    return Semantics::create(
        {.key = key(saveFileEntryKey(entry.name)),
         .container = true,
         .excludeSemantics = true,
         .label = entry.name,
         .button = true,
         .onTap = pick,
         .child = GestureDetector::create(
             {.onTap = pick,
              .behavior = HitTestBehavior::opaque,
              .child = Padding::create(
                  {.padding = EdgeInsets::symmetric({.horizontal = 4}),
                   .child = Row::create({.children = {
                       Icon::create({.icon = entry.folder ? kFolder : kFile,
                                     .size = 20,
                                     .color = entry.folder ? theme.colorScheme.primary : theme.colorScheme.onSurfaceVariant}),
                       SizedBox::create({.width = 12}),
                       Expanded::create({.child = Text::create({.data = entry.name,
                                                                .style = theme.textTheme.bodyMedium.withColor(
                                                                    theme.colorScheme.onSurface),
                                                                .maxLines = 1,
                                                                .overflow = TextOverflow::ellipsis})}),
                   }})})})});
  }

  void open(fs::path folder) {
    FolderListing listing = listFolder(folder);
    setState([&] {
      _folder = std::move(folder);
      _listing = std::move(listing);
    });
  }

  void up() { open(_folder.parent_path()); }

  void cancel() { Navigator::of(context()).pop(); }

  void save() {
    if (_asking) return;
    const SaveFileDialogOptions& p = widget().props;
    const std::optional<std::string> name = savedName(_name->text(), p.extension);
    if (!name) return;
    const fs::path target = _folder / *name;
    std::error_code error;
    if (fs::is_directory(target, error)) {
      _name->setText(p.suggestedName);
      open(target);
      return;
    }
    if (!p.confirmReplace || !fs::exists(fs::symlink_status(target, error))) {
      Navigator::of(context()).pop(std::any(target));
      return;
    }
    _asking = true;
    std::weak_ptr<SaveFileDialogState> weak = std::static_pointer_cast<SaveFileDialogState>(shared_from_this());
    const SaveFileDialogTexts& t = p.texts;
    showDialog(context(),
               {.builder = [texts = t, fileName = *name](BuildContext& c) -> WidgetPtr {
                  auto answer = [&c](bool replace) {
                    return [&c, replace] { Navigator::of(c).pop(std::any(replace)); };
                  };
                  return AlertDialog::create(
                      {.key = key(kSaveFileReplaceKey),
                       .title = Text::create({.data = texts.replaceTitle}),
                       .content = Text::create({.data = texts.replaceQuestion ? texts.replaceQuestion(fileName) : fileName}),
                       .actions = {TextButton::create({.key = key(kSaveFileReplaceCancelKey),
                                                       .onPressed = answer(false),
                                                       .child = Text::create({.data = texts.cancel})}),
                                   FilledButton::create({.key = key(kSaveFileReplaceConfirmKey),
                                                         .onPressed = answer(true),
                                                         .child = Text::create({.data = texts.replace})})}});
                }})
        .onComplete([weak, target](const async::Future<std::any>& done) {
          auto me = weak.lock();
          if (!me || !me->mounted()) return;
          me->_asking = false;
          if (done.hasError() || !routeResultAs<bool>(done.value()).value_or(false)) {
            // Back in the save dialog, where typing goes on in the name field.
            me->_nameFocus->requestFocus();
            return;
          }
          Navigator::of(me->context()).pop(std::any(target));
        });
  }

  fs::path _folder;
  FolderListing _listing;
  std::shared_ptr<TextEditingController> _name;
  FocusNodePtr _nameFocus = std::make_shared<FocusNode>(FocusNode::Options{.debugLabel = "save-file-name"});
  // The replace question is open.
  bool _asking = false;
};

async::Future<std::optional<fs::path>> answerOf(async::Future<std::any> popped) {
  return popped.then([](const std::any& answer) { return routeResultAs<fs::path>(answer); });
}

RoutePtr dialogRoute(SaveFileDialogOptions options) {
  return std::make_shared<DialogRoute>(DialogOptions{
      .builder = [options = std::move(options)](BuildContext&) -> WidgetPtr { return SaveFileDialog::create(options); }});
}

}  // namespace

std::string saveFileEntryKey(const std::string& name) { return "save-file-entry-" + name; }

std::shared_ptr<StateBase> SaveFileDialog::createState() const { return std::make_shared<SaveFileDialogState>(); }

async::Future<std::optional<fs::path>> showSaveFileDialog(BuildContext& context, SaveFileDialogOptions options) {
  return showSaveFileDialog(Navigator::of(context, true), std::move(options));
}

async::Future<std::optional<fs::path>> showSaveFileDialog(NavigatorState& navigator, SaveFileDialogOptions options) {
  return answerOf(navigator.push(dialogRoute(std::move(options))));
}

}  // namespace korvel::toolkit::ui
