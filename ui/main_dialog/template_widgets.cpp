/*
 * Turns a dialog template into Qt widgets. BuildControls first asks the custom hook, then makes a
 * standard widget, names it by its id and applies the style flags. It lets PlaceDialogControls
 * place them across, then replaces every vertical position using DownUnit. StaticText strips
 * mnemonic ampersands from label texts.
 */
#include "main_dialog/template_widgets.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace ui {

// For example, "Save && &Quit" becomes "Save & Quit"; a lone trailing '&' is dropped.
QString StaticText(const QString& raw) {
  QString shown;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&') {
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    shown += raw[i];
  }
  return shown;
}

int DownUnit(const QFont& font, const window::DialogTemplate& layout) {
  const int line = QFontMetrics(font).height();
  // For example, a line of 19 pixels and a pixel size of 14 give held = round(17.5) = 18. With a
  // shortest control of 10 units, least = (152+9)/10 = 16, and the unit is max(1, min(19, max(18,
  // 16))) = 18.
  const int held = static_cast<int>(std::lround(kMostLinePerSize * QFontInfo(font).pixelSize()));
  int shortest = 0;  // the shortest control that shows a line of text
  for (const window::ControlTemplate& control : layout.controls) {
    switch (control.kind) {
      case window::ControlKind::kStatic:
      case window::ControlKind::kButton:
      case window::ControlKind::kCheckBox:
      case window::ControlKind::kRadioButton:
      case window::ControlKind::kEdit:
        if (control.height > 0 && (shortest == 0 || control.height < shortest)) shortest = control.height;
        break;
      default: break;
    }
  }
  // The least unit that gives that control a whole line wherever it stands
  // (its edges are rounded, so its height may come out a pixel short of
  // its units times the unit's).
  const int least = shortest > 0 ? (8 * line + shortest - 1) / shortest : 1;
  return std::max(1, std::min(line, std::max(held, least)));
}

std::vector<BuiltControl> BuildControls(const window::DialogTemplate& layout, QWidget* parent,
                                        const CustomControl& custom) {
  using window::ControlKind;
  std::vector<BuiltControl> built;
  for (const window::ControlTemplate& control : layout.controls) {
    const QString text = QString::fromUtf8(control.text.c_str());
    // A widget from the custom hook takes precedence; a null return falls back to the standard
    // widget for the kind.
    QWidget* widget = custom ? custom(control, parent) : nullptr;
    if (widget == nullptr) {
      switch (control.kind) {
        case ControlKind::kButton: widget = new QPushButton(text, parent); break;
        case ControlKind::kCheckBox: widget = new QCheckBox(text, parent); break;
        case ControlKind::kGroupBox: widget = new QGroupBox(text, parent); break;
        case ControlKind::kEdit: {
          auto* edit = new QLineEdit(text, parent);
          edit->setReadOnly((control.style & window::kReadOnly) != 0);
          widget = edit;
          break;
        }
        case ControlKind::kHScrollBar: widget = new QScrollBar(Qt::Horizontal, parent); break;
        case ControlKind::kVScrollBar: widget = new QScrollBar(Qt::Vertical, parent); break;
        case ControlKind::kProgressBar: {
          auto* bar = new QProgressBar(parent);
          bar->setTextVisible(false);
          widget = bar;
          break;
        }
        default: {
          // Statics and every kind not listed above become left-aligned labels, with ampersands
          // handled as on buttons.
          auto* label = new QLabel(StaticText(text), parent);
          label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
          widget = label;
          break;
        }
      }
    }
    widget->setObjectName(QString::number(control.id));
    // The group box goes beneath its siblings so the controls laid over it stay visible and
    // clickable.
    if (control.kind == ControlKind::kGroupBox) widget->lower();
    if ((control.style & window::kDisabled) != 0) widget->setEnabled(false);
    if ((control.style & window::kHidden) != 0) widget->setVisible(false);
    built.push_back({control.id, control.kind, widget});
  }
  std::vector<QWidget*> widgets;
  for (const BuiltControl& control : built) widgets.push_back(control.widget);
  // The returned width is used for the parent; the vertical placement it makes is overwritten
  // below.
  const QSize across = window::PlaceDialogControls(layout, widgets, parent->font());
  // Across as placed (grown where texts need it); down in this layout's own unit.
  const int unit = DownUnit(parent->font(), layout);
  // Rounds units*unit/8 to the nearest pixel. For example, with a unit of 18, 12 units give
  // (216+4)/8 = 27.
  auto down = [unit](int units) { return (units * unit + 4) / 8; };
  for (size_t i = 0; i < widgets.size() && i < layout.controls.size(); ++i) {
    const window::ControlTemplate& control = layout.controls[i];
    const QRect placed = widgets[i]->geometry();
    // Height is the difference of the rounded top and bottom edges, so neighbouring controls
    // neither overlap nor leave gaps. For example, with y=5, a height of 10 and a unit of 18:
    // down(15)=34 and down(5)=11, giving 23.
    const int height = control.kind == window::ControlKind::kComboBox
                           ? placed.height()  // the style's own
                           : down(control.y + control.height) - down(control.y);
    widgets[i]->setGeometry(placed.x(), down(control.y), placed.width(), height);
  }
  // The width comes from the placement across; the height is the layout's own height in the same
  // unit down.
  parent->setFixedSize(across.width(), down(layout.height));
  return built;
}

}  // namespace ui
