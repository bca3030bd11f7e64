// Adapters, display modes and device creation.
#include "platform/gfx/graphics_system.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "platform/gfx/displays.h"
#include "egl_context.h"
#include "gl_device.h"

// Last: X11 defines macros (Bool, Status, None) that clash with our names.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace gfx {

namespace {

// One display seen as an adapter: the identifier handed out by GetAdapterIdentifier and the modes
// that EnumAdapterModes indexes.
struct Adapter {
  AdapterIdentifier id;
  std::vector<DisplayMode> modes;  // format left Unknown: listed for each display format
};

// Only these two formats have modes. GetAdapterModeCount reports none for any other format, so
// EnumAdapterModes refuses it.
bool IsDisplayFormat(Format f) { return f == Format::X8R8G8B8 || f == Format::R5G6B5; }

// Modes offered by the offscreen adapter, which is listed only when X11 gives no display. Each
// runs at 60 Hz.
std::vector<DisplayMode> FixedModes() {
  const uint32_t sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 1024}, {1920, 1080}};
  std::vector<DisplayMode> modes;
  for (auto& s : sizes) modes.push_back(DisplayMode{s[0], s[1], 60, Format::Unknown});
  return modes;
}

// The rate is the pixel clock over the pixels per frame, rounded. For example, a 148500000 Hz
// clock with totals of 2200 by 1125 gives 60. A zero total falls back to 60.
uint32_t RefreshRate(const XRRModeInfo& info) {
  const double total = static_cast<double>(info.hTotal) * info.vTotal;
  return static_cast<uint32_t>(total > 0 ? std::lround(info.dotClock / total) : 60);
}

// Linear search of the screen's mode list by id. Returns null when the id is absent, and callers
// skip that mode.
const XRRModeInfo* FindMode(const XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; ++i)
    if (res->modes[i].id == id) return &res->modes[i];
  return nullptr;
}

// What one output shows: its name, its modes, where its picture lies and at
// what rate.
struct OutputPicture {
  std::string name;
  std::vector<DisplayMode> modes;
  DisplayArea area;
  uint32_t refreshRate = 60;
  bool active = false;  // connected, with a picture on the desktop
};

// The name and modes are read for any output, but its area, rate and active flag only when it is
// connected and driven by a CRTC. If the output info cannot be read, the result is an empty,
// inactive picture.
OutputPicture ReadOutput(Display* x, XRRScreenResources* res, RROutput output) {
  OutputPicture picture;
  XRROutputInfo* out = XRRGetOutputInfo(x, res, output);
  if (!out) return picture;
  picture.name = out->name;
  for (int m = 0; m < out->nmode; ++m) {
    if (const XRRModeInfo* info = FindMode(res, out->modes[m]))
      picture.modes.push_back(DisplayMode{info->width, info->height, RefreshRate(*info), Format::Unknown});
  }
  if (out->connection == RR_Connected && out->crtc != 0) {
    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, res, out->crtc)) {
      picture.area = DisplayArea{crtc->x, crtc->y, crtc->width, crtc->height};
      // A CRTC with no mode or a zero size shows nothing, so its output does not count as active.
      picture.active = crtc->mode != 0 && crtc->width > 0 && crtc->height > 0;
      if (const XRRModeInfo* info = FindMode(res, crtc->mode)) picture.refreshRate = RefreshRate(*info);
      XRRFreeCrtcInfo(crtc);
    }
  }
  XRRFreeOutputInfo(out);
  return picture;
}

// The monitors the server defines (RandR 1.5): one per active output unless
// the user split or joined outputs into monitors of their own. A monitor
// that is exactly one output offers that output's modes; one that is part
// of an output, or spans several, only its own size.
std::vector<DisplayInfo> MonitorDisplays(Display* x, XRRScreenResources* res) {
  std::vector<DisplayInfo> displays;
  int count = 0;
  // Passing True asks for active monitors only. If the call fails, monitors is null and the loop
  // runs zero times.
  XRRMonitorInfo* monitors = XRRGetMonitors(x, DefaultRootWindow(x), True, &count);
  for (int i = 0; monitors && i < count; ++i) {
    const XRRMonitorInfo& monitor = monitors[i];
    DisplayInfo display;
    // The atom name is X memory, so it is copied and then freed with XFree. A monitor whose name
    // cannot be read keeps an empty name.
    if (char* name = XGetAtomName(x, monitor.name)) {
      display.name = name;
      XFree(name);
    }
    display.area = DisplayArea{monitor.x, monitor.y, static_cast<uint32_t>(monitor.width),
                               static_cast<uint32_t>(monitor.height)};
    display.primary = monitor.primary != 0;
    uint32_t refreshRate = 60;
    if (monitor.noutput > 0) {
      // The rate comes from the first output even when the monitor spans several.
      OutputPicture picture = ReadOutput(x, res, monitor.outputs[0]);
      refreshRate = picture.refreshRate;
      // The output's modes are kept only when the monitor covers exactly that output's picture.
      // For example, a 3840-wide output split into two 1920-wide monitors gives each monitor just
      // its own size.
      if (monitor.noutput == 1 && picture.active && picture.area == display.area)
        display.modes = std::move(picture.modes);
    }
    if (display.modes.empty())
      display.modes.push_back(DisplayMode{display.area.width, display.area.height, refreshRate, Format::Unknown});
    // Monitors of zero width or height are dropped.
    if (display.area.width > 0 && display.area.height > 0) displays.push_back(std::move(display));
  }
  if (monitors) XRRFreeMonitors(monitors);
  return displays;
}

// Servers without monitors: each active output is a display.
std::vector<DisplayInfo> OutputDisplays(Display* x, XRRScreenResources* res) {
  std::vector<DisplayInfo> displays;
  // This is zero when no output is primary, so no display is marked and OrderDisplays keeps the
  // first one listed in front.
  const RROutput primary = XRRGetOutputPrimary(x, DefaultRootWindow(x));
  for (int o = 0; o < res->noutput; ++o) {
    OutputPicture picture = ReadOutput(x, res, res->outputs[o]);
    // Outputs that are off, disconnected or without modes are skipped.
    if (!picture.active || picture.modes.empty()) continue;
    DisplayInfo display;
    display.name = std::move(picture.name);
    display.area = picture.area;
    display.primary = res->outputs[o] == primary;
    display.modes = std::move(picture.modes);
    displays.push_back(std::move(display));
  }
  return displays;
}

// The displays of the X11 server, in adapter order; none without a server.
std::vector<DisplayInfo> X11Displays() {
  std::vector<DisplayInfo> displays;
  // Without DISPLAY no connection is attempted, so the result is empty and ListAdapters falls back
  // to the offscreen adapter.
  if (!std::getenv("DISPLAY")) return displays;
  Display* x = XOpenDisplay(nullptr);
  if (!x) return displays;
  int eventBase = 0, errorBase = 0, major = 0, minor = 0;
  // If RandR is absent or its resources cannot be read, the list stays empty and the whole screen
  // becomes the single display.
  if (XRRQueryExtension(x, &eventBase, &errorBase) && XRRQueryVersion(x, &major, &minor)) {
    if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x))) {
      // Monitors need RandR 1.5 or later. On an older server, or when no monitor qualifies,
      // outputs are read instead.
      if (major > 1 || (major == 1 && minor >= 5)) displays = MonitorDisplays(x, res);
      if (displays.empty()) displays = OutputDisplays(x, res);
      XRRFreeScreenResources(res);
    }
  }
  if (displays.empty()) {  // a display without RandR outputs (some virtual servers): its screen
    DisplayInfo display;
    display.name = DisplayString(x);
    const int s = DefaultScreen(x);
    display.area =
        DisplayArea{0, 0, static_cast<uint32_t>(DisplayWidth(x, s)), static_cast<uint32_t>(DisplayHeight(x, s))};
    display.primary = true;
    display.modes.push_back(DisplayMode{display.area.width, display.area.height, 60, Format::Unknown});
    displays.push_back(std::move(display));
  }
  // The connection is closed before sorting, because the lists built above are plain values that
  // no longer need it.
  XCloseDisplay(x);
  for (DisplayInfo& display : displays) {
    std::vector<DisplayMode>& modes = display.modes;
    // Sorting by width, height and rate brings equal modes together, so unique can drop the
    // repeats. This matters because an output may list the same size and rate more than once.
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& l, const DisplayMode& r) {
      return std::tie(l.width, l.height, l.refreshRate) < std::tie(r.width, r.height, r.refreshRate);
    });
    modes.erase(std::unique(modes.begin(), modes.end(),
                            [](const DisplayMode& l, const DisplayMode& r) {
                              return l.width == r.width && l.height == r.height && l.refreshRate == r.refreshRate;
                            }),
                modes.end());
  }
  // Putting the primary first makes it adapter 0.
  OrderDisplays(displays);
  return displays;
}

// One adapter per display, each named by it beside the renderer; one
// offscreen adapter without a window system.
std::vector<Adapter> ListAdapters(const std::string& renderer) {
  std::vector<Adapter> adapters;
  for (DisplayInfo& display : X11Displays()) {
    Adapter a;
    a.id.description = DisplayDescription(display, renderer);
    a.id.deviceName = display.name;
    a.id.area = display.area;
    a.modes = std::move(display.modes);
    adapters.push_back(std::move(a));
  }
  // This adapter has no area and only the fixed modes, and its description is the bare renderer
  // name.
  if (adapters.empty()) {
    Adapter a;
    a.id.description = renderer;
    a.id.deviceName = "offscreen";
    a.modes = FixedModes();
    adapters.push_back(std::move(a));
  }
  return adapters;
}

// Answers adapter and mode queries from a list read at construction and again on RefreshAdapters.
// The device caps come from the probe in CreateGraphicsSystem and are the same for every adapter.
class GlGraphicsSystem final : public GraphicsSystem {
 public:
  GlGraphicsSystem(std::string renderer, DeviceCaps caps)
      : renderer_(std::move(renderer)), adapters_(ListAdapters(renderer_)), caps_(caps) {}

  uint32_t GetAdapterCount() override { return static_cast<uint32_t>(adapters_.size()); }
  // Displays are listed and ordered afresh, so an adapter index may name a different display after
  // a refresh.
  void RefreshAdapters() override { adapters_ = ListAdapters(renderer_); }

  Result GetAdapterIdentifier(uint32_t adapter, AdapterIdentifier* id) override {
    if (adapter >= adapters_.size() || !id) return Result::InvalidCall;
    *id = adapters_[adapter].id;
    return Result::Ok;
  }

  // The same mode list counts for X8R8G8B8 and for R5G6B5. The count is 0 for an unknown adapter
  // or any other format.
  uint32_t GetAdapterModeCount(uint32_t adapter, Format format) override {
    if (adapter >= adapters_.size() || !IsDisplayFormat(format)) return 0;
    return static_cast<uint32_t>(adapters_[adapter].modes.size());
  }

  Result EnumAdapterModes(uint32_t adapter, Format format, uint32_t mode, DisplayMode* out) override {
    // The range check goes through GetAdapterModeCount, which also rejects a bad adapter or format
    // before the list is indexed.
    if (!out || mode >= GetAdapterModeCount(adapter, format)) return Result::InvalidCall;
    *out = adapters_[adapter].modes[mode];
    // Modes are stored with format Unknown, so the requested format is stamped on the copy.
    out->format = format;
    return Result::Ok;
  }

  Result GetDeviceCaps(uint32_t adapter, DeviceType, DeviceCaps* caps) override {
    if (adapter >= adapters_.size() || !caps) return Result::InvalidCall;
    *caps = caps_;
    return Result::Ok;
  }

  Result CreateDevice(uint32_t adapter, DeviceType, NativeWindow focusWindow, uint32_t, PresentParameters* params,
                      Device** device) override {
    if (adapter >= adapters_.size() || !params || !device) return Result::InvalidCall;
    // Full screen needs a display format, as Direct3D does; windowed takes the desktop's.
    if (!params->windowed && params->backBufferFormat == Format::Unknown) return Result::NotAvailable;
    // The device window takes precedence over the focus window. With both zero, the context is
    // made with window 0, as the probe is.
    const uint64_t window = params->deviceWindow.handle ? params->deviceWindow.handle : focusWindow.handle;
    std::string error;
    std::unique_ptr<EglContext> context = EglContext::Create(window, &error);
    // Any failure to make the context is reported as NotAvailable, whatever the reason.
    if (!context) return Result::NotAvailable;
    const Result r = GlDevice::Create(std::move(context), *params, device);
    // On success the caller's parameters are overwritten with those the device reports.
    if (Succeeded(r)) (*device)->GetPresentParameters(params);
    return r;
  }

 private:
  std::string renderer_;
  std::vector<Adapter> adapters_;
  DeviceCaps caps_;
};

}  // namespace

// Returns null when the probe context cannot be made or made current, so callers get no graphics
// system at all.
std::unique_ptr<GraphicsSystem> CreateGraphicsSystem() {
  // A first context shows that OpenGL 4.5 is there and names the renderer.
  std::string error;
  std::unique_ptr<EglContext> probe = EglContext::Create(0, &error);
  if (!probe || !probe->MakeCurrent()) return nullptr;
  // The renderer string is queried while the probe is current. If it is null, the adapters are
  // described as OpenGL 4.5.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string description = renderer ? renderer : "OpenGL 4.5";
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The probe is released and destroyed before any device creates its own context.
  probe->ReleaseCurrent();
  probe.reset();

  DeviceCaps caps;
  // Width and height limits both come from GL_MAX_TEXTURE_SIZE, and stay 0 if the query wrote
  // nothing.
  caps.maxTextureWidth = caps.maxTextureHeight = static_cast<uint32_t>(maxSize);
  caps.maxSimultaneousTextures = kTextureStages;
  caps.maxStreams = kStreams;
  caps.maxPrimitiveCount = caps.maxVertexIndex = 0xFFFFFF;
  caps.numSimultaneousRTs = 1;
  caps.maxVertexShaderConst = kVertexConstantRegisters;
  caps.vertexShaderMajor = caps.pixelShaderMajor = 3;

  return std::make_unique<GlGraphicsSystem>(description, caps);
}

}  // namespace gfx
