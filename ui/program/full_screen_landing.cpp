#include "full_screen_landing.h"

#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <optional>

#include <xcb/xcb.h>

namespace app {
namespace {

constexpr int kLookMs = 100;
// The manager's moves come in a burst after the window is mapped: a place
// kept for this many looks is where it stays.
constexpr int kSettledLooks = 6;
// A window still not on the screen after this many looks is nowhere to be seen.
constexpr int kLastLook = 50;

// The window's place on the screen, when it is mapped and viewable.
std::optional<QRect> PlaceOnScreen(const QWidget& window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return std::nullopt;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr), &std::free);
  if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
  std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
      xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
  if (!geometry) return std::nullopt;
  std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> corner(
      xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0),
                                      nullptr),
      &std::free);
  if (!corner) return std::nullopt;
  // In device pixels; the area is in Qt's, which are the same unless scaled.
  const qreal scale = window.devicePixelRatioF();
  return QRect(qRound(corner->dst_x / scale), qRound(corner->dst_y / scale), qRound(geometry->width / scale),
               qRound(geometry->height / scale));
}

}  // namespace

FullScreenLanding::FullScreenLanding(QWidget& window, std::function<void(bool)> landed)
    : QObject(&window), window_(window), landed_(std::move(landed)) {
  look_.setInterval(kLookMs);
  connect(&look_, &QTimer::timeout, this, [this] { Look(); });
}

void FullScreenLanding::Watch(const QRect& area) {
  // Only on X11 does a window manager choose; elsewhere (offscreen) the
  // window is where it was put.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  area_ = area;
  watching_ = true;
  seen_ = QRect();
  sameFor_ = 0;
  looks_ = 0;
  look_.start();
}

void FullScreenLanding::Stop() {
  watching_ = false;
  look_.stop();
}

void FullScreenLanding::Look() {
  if (!watching_) return;
  ++looks_;
  const std::optional<QRect> place = PlaceOnScreen(window_);
  if (place) {
    sameFor_ = *place == seen_ ? sameFor_ + 1 : 1;
    seen_ = *place;
  } else {
    sameFor_ = 0;
  }
  if (sameFor_ < kSettledLooks && looks_ < kLastLook) return;
  Stop();
  landed_(place && *place == area_);
}

}  // namespace app
