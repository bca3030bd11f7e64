/*
 * Owns the graphics system and the device behind the display. Init makes the system through the
 * factory when none is there, fills the present parameters from the public request, tries hardware
 * and then software vertex processing, and writes the back buffer's real size back into request.
 * GetDriverInfo and RefreshAdapters rebuild the adapter records whose mode lists FullScreenFormat
 * searches. BeginFrame enters the device lock once more than its scoped lock and EndScene leaves
 * it, so the thread drawing holds the lock for the whole scene. Shutdown forgets the back buffer,
 * then releases the device and drops the system.
 */
#include "display/d3d.h"

#include <cstdio>

#include "platform/sys/log.h"

namespace lv {

D3D::D3D(SystemFactory factory) : factory_(std::move(factory)) {}

D3D::~D3D() { Shutdown(); }

// A cap of 0 leaves kMaxDisplaySide, and a smaller one lowers the limit: maxTextureWidth 8192
// gives a limit 8192 wide, 0 keeps 16384.
BackBufferLimit D3D::LimitOf(uint32_t adapter) const {
  // Before a device is made its caps come from the graphics system.
  gfx::DeviceCaps caps = caps_;
  // When the query fails, the caps the last Init stored stay in use.
  if (system_) system_->GetDeviceCaps(adapter, gfx::DeviceType::Hal, &caps);
  BackBufferLimit limit;
  if (caps.maxTextureWidth != 0 && caps.maxTextureWidth < limit.width) limit.width = caps.maxTextureWidth;
  if (caps.maxTextureHeight != 0 && caps.maxTextureHeight < limit.height) limit.height = caps.maxTextureHeight;
  return limit;
}

gfx::Format D3D::FullScreenFormat(const DisplayRequest& wanted) const {
  // An adapter past the records, as before GetDriverInfo has run, gives Unknown, which counts as
  // no matching mode.
  if (wanted.adapter >= adapters_.size()) return gfx::Format::Unknown;
  return ChooseBackBufferFormat(adapters_[wanted.adapter]->modes, wanted, LimitOf(wanted.adapter));
}

D3D::InitResult D3D::Init(gfx::NativeWindow window, bool fullScreen) {
  sys::CriticalSectionLock lock(deviceLock_);
  sys::Log("Calling Direct3DCreate9");
  // A system still there from an earlier Init is reused; Shutdown drops it, so the Init after it
  // asks the factory again, and a missing factory ends in kNoGraphicsSystem.
  if (!system_) system_ = factory_ ? factory_() : nullptr;
  if (!system_) return kNoGraphicsSystem;
  sys::Log("Direct3D created");

  window_ = window;
  presentParameters_ = gfx::PresentParameters{};
  presentParameters_.backBufferWidth = request.width;
  presentParameters_.backBufferHeight = request.height;
  presentParameters_.backBufferCount = 1;
  presentParameters_.swapEffect = gfx::SwapEffect::Copy;
  presentParameters_.enableAutoDepthStencil = true;
  presentParameters_.autoDepthStencilFormat = gfx::Format::D24S8;
  presentParameters_.presentationInterval = 1;
  presentParameters_.deviceWindow = window;
  presentParameters_.presentFallback = presentFallback_;
  // Worked out for windowed devices too, but only the full-screen branch refuses on Unknown.
  presentParameters_.backBufferFormat = FullScreenFormat(request);
  // A windowed device is always made on adapter 0; only full screen uses the request's adapter.
  uint32_t adapter = 0;
  if (fullScreen) {
    // Without a format for its bits, or beyond the largest size, the screen
    // cannot show the request: refuse, and let the caller stay windowed.
    if (presentParameters_.backBufferFormat == gfx::Format::Unknown) return kNoMatchingMode;
    presentParameters_.windowed = false;
    presentParameters_.fullScreenRefreshRate = request.refreshRate;
    adapter = request.adapter;
  } else {
    presentParameters_.windowed = true;
  }

  sys::Log("Attempting to create hardware device");
  // The same present parameters are tried with software vertex processing when hardware processing
  // fails; both failing gives kNoDevice.
  if (gfx::Failed(CreateDevice(adapter, gfx::create::HardwareVertexProcessing | gfx::create::Multithreaded))) {
    sys::Log("Attempting to create software device");
    if (gfx::Failed(CreateDevice(adapter, gfx::create::SoftwareVertexProcessing | gfx::create::Multithreaded)))
      return kNoDevice;
  }

  // Reset so the caps of a released device never outlive it.
  caps_ = gfx::DeviceCaps{};
  // A windowed request may still name the adapter of an earlier full screen
  // whose display has gone since: the caps are then the device's own adapter's.
  if (gfx::Failed(system_->GetDeviceCaps(request.adapter, gfx::DeviceType::Hal, &caps_)))
    system_->GetDeviceCaps(adapter, gfx::DeviceType::Hal, &caps_);
  device_->SetRenderState(gfx::RenderState::ZEnable, 1);
  sys::Log("Device created");

  backBuffer_ = nullptr;
  // When the back buffer cannot be fetched, backBuffer_ stays null and request keeps the size that
  // was asked.
  if (gfx::Succeeded(device_->GetBackBuffer(0, 0, &backBuffer_)) && backBuffer_ != nullptr) {
    backBuffer_->GetDesc(&backBufferDesc_);
    backBuffer_->Release();  // the pointer stays valid while the device lives
    // request follows the buffer actually made, so the switch's viewport matches it.
    request.width = backBufferDesc_.width;
    request.height = backBufferDesc_.height;
  }

  sys::Log("Clearing device");
  // Colour, depth and stencil are cleared and shown once, so the window does not keep what it
  // showed before.
  device_->Clear(0, nullptr, gfx::clear::Target | gfx::clear::ZBuffer | gfx::clear::Stencil, 0xFF000000, 1.0f, 0);
  device_->Present(nullptr, nullptr, gfx::NativeWindow{}, nullptr);
  return kInitOk;
}

gfx::Result D3D::CreateDevice(uint32_t adapter, uint32_t flags) {
  gfx::Device* device = nullptr;
  const gfx::Result result =
      system_->CreateDevice(adapter, gfx::DeviceType::Hal, window_, flags, &presentParameters_, &device);
  // A call that reports success yet hands back no device counts as NotAvailable; a failure passes
  // its own result on.
  if (gfx::Succeeded(result) && device != nullptr) {
    device_ = device;
    return gfx::Result::Ok;
  }
  return gfx::Failed(result) ? result : gfx::Result::NotAvailable;
}

bool D3D::Shutdown() {
  sys::CriticalSectionLock lock(deviceLock_);
  // The back buffer holds no reference of its own, so it is only forgotten here.
  backBuffer_ = nullptr;
  if (device_ != nullptr) {
    // Logs the reference count the device reports after this release.
    std::fprintf(stderr, "pDev : %u\n", static_cast<unsigned>(device_->Release()));
    device_ = nullptr;
  }
  if (system_) {
    std::fprintf(stderr, "pD3D : 0\n");
    system_.reset();
  }
  return true;
}

gfx::Result D3D::GetDriverInfo() {
  sys::CriticalSectionLock lock(deviceLock_);
  sys::Log("D3D::GetDriverInfo started");
  // Cleared first: a failing identifier query leaves records only for the adapters before it.
  adapters_.clear();
  if (!system_) return gfx::Result::InvalidCall;
  const uint32_t count = system_->GetAdapterCount();
  for (uint32_t adapter = 0; adapter < count; ++adapter) {
    gfx::AdapterIdentifier id;
    const gfx::Result result = system_->GetAdapterIdentifier(adapter, &id);
    if (gfx::Failed(result)) return result;
    AdapterInfo& info = *adapters_.emplace_back(std::make_unique<AdapterInfo>());
    info.description.Assign(id.description.c_str());
    info.deviceName.Assign(id.deviceName.c_str());
    info.area = id.area;
    for (const DisplayFormat& entry : kDisplayFormats) {
      // Modes are appended in kDisplayFormats order, which the first-match search of
      // ChooseBackBufferFormat depends on; a mode whose enumeration fails is skipped.
      const uint32_t modes = system_->GetAdapterModeCount(adapter, entry.format);
      for (uint32_t m = 0; m < modes; ++m) {
        gfx::DisplayMode mode;
        if (gfx::Failed(system_->EnumAdapterModes(adapter, entry.format, m, &mode))) continue;
        info.modes.Append(new DisplayModeNode(mode.width, mode.height, entry.bitsPerPixel, mode.refreshRate,
                                              mode.format));
      }
    }
  }
  sys::Log("D3D::GetDriverInfo finished");
  return gfx::Result::Ok;
}

void D3D::RefreshAdapters() {
  {
    sys::CriticalSectionLock lock(deviceLock_);
    if (!system_) return;
    system_->RefreshAdapters();
  }
  // The lock is left first; GetDriverInfo takes it itself.
  GetDriverInfo();
}

bool D3D::BeginFrame() {
  sys::CriticalSectionLock lock(deviceLock_);
  // Without a device, or with a scene already open, nothing is begun and the answer is still true.
  if (device_ == nullptr || sceneOpen_) return true;
  // The device keeps a scene to its thread until EndScene; holding our lock
  // as long keeps the two locks in one order (ours first) on every thread.
  deviceLock_.Enter();
  sceneOpen_ = true;
  // Only depth: the colour stays, so the previous picture shows unless drawn over.
  device_->Clear(0, nullptr, gfx::clear::ZBuffer, 0, 1.0f, 0);
  device_->BeginScene();
  // Each frame starts from plain opaque writing: blending and alpha test off, source replacing
  // destination, depth test and write on.
  device_->SetRenderState(gfx::RenderState::AlphaFunc, static_cast<uint32_t>(gfx::Cmp::Always));
  device_->SetRenderState(gfx::RenderState::SrcBlend, static_cast<uint32_t>(gfx::Blend::One));
  device_->SetRenderState(gfx::RenderState::DestBlend, static_cast<uint32_t>(gfx::Blend::Zero));
  device_->SetRenderState(gfx::RenderState::BlendOp, static_cast<uint32_t>(gfx::BlendOp::Add));
  device_->SetRenderState(gfx::RenderState::AlphaBlendEnable, 0);
  device_->SetRenderState(gfx::RenderState::AlphaTestEnable, 0);
  device_->SetRenderState(gfx::RenderState::ZWriteEnable, 1);
  device_->SetRenderState(gfx::RenderState::ZEnable, 1);
  return true;
}

void D3D::EndScene() {
  sys::CriticalSectionLock lock(deviceLock_);
  // Without an open scene this returns at once, so an extra EndScene never leaves the lock once
  // too often.
  if (!sceneOpen_) return;
  device_->EndScene();
  sceneOpen_ = false;
  // Gives back the Enter of BeginFrame; the scoped lock above is left on return.
  deviceLock_.Leave();
}

void D3D::Present() {
  // Takes no lock of its own; the switch calls it under the device lock.
  if (device_ != nullptr) device_->Present(nullptr, nullptr, gfx::NativeWindow{}, nullptr);
}

}  // namespace lv
