#pragma once
// Builds the controls of a dialog layout into a window of our own (the
// modeless main dialog and progress window), each named after its id.
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/window/dialog_template.h"
#include "platform/window/qt_dialog_layout.h"

namespace ui {

struct BuiltControl {
  int id = 0;
  window::ControlKind kind = window::ControlKind::kStatic;
  QWidget* widget = nullptr;
};

// Makes the widget for a control itself, or null for the standard one.
using CustomControl = std::function<QWidget*(const window::ControlTemplate&, QWidget* parent)>;

// Dialog units to pixels for `widget`'s font.
class DialogUnits : public window::DialogUnits {
 public:
  explicit DialogUnits(const QWidget& widget) : window::DialogUnits(widget.font()) {}
};

// A dialog unit down, in pixels, for `layout` in `font`: an eighth of the
// font's line, as dialogs measure, but at most kMostLinePerSize of the
// font's size, so that a font with tall lines (Noto Sans: 1.36 of its size,
// DejaVu Sans 1.16) does not spread the layout down by as much; never so
// small that the layout's shortest text control loses part of a line.
inline constexpr double kMostLinePerSize = 1.25;
int DownUnit(const QFont& font, const window::DialogTemplate& layout);

// Builds the controls and places them, grown where their texts need it,
// down in DownUnit; `parent` takes the layout's size.
std::vector<BuiltControl> BuildControls(const window::DialogTemplate& layout, QWidget* parent,
                                        const CustomControl& custom = {});

// Static texts use '&' as buttons do: "&&" shows one '&'.
QString StaticText(const QString& raw);

}  // namespace ui
