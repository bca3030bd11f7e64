#pragma once
// The main dialog on a screen shorter than its layout: the patch list, which
// scrolls its own rows, gives up height so that the window with a title bar,
// and a panel where the screen tells of none, fits the screen it opens on.
#include <QRect>

class QAbstractItemView;
class QWidget;

namespace ui {

// Room kept on a screen besides the window's inside: a window manager's
// title bar and borders, and a panel on a screen that reserves none (an X
// server without a window manager reports the whole screen as free).
inline constexpr int kTitleBarRoom = 40;
inline constexpr int kPanelRoom = 48;

// The height a window's inside may take on a screen of `geometry`, of
// which `available` is free for windows.
int WindowRoom(const QRect& geometry, const QRect& available);

// The least height `list` shows `rows` rows in (its header and frame included).
int ListHeightForRows(const QAbstractItemView& list, int rows);

// Makes `list`, a child of `parent`, `change` pixels taller (shorter when
// negative): the children of `parent` below it move along and `parent`
// takes the new height.
void ResizeListInPlace(QWidget& parent, QWidget& list, int change);

}  // namespace ui
