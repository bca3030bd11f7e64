/*
 * Carries out display switches one at a time. SetDisplay runs a switch and afterwards the last
 * request made meanwhile; Switch checks a full-screen request against the connected displays and
 * the adapter's modes before anything is torn down. Rebuild halts the performer, releases capture
 * surfaces and work buffers, has D3D make the new device, falls back to the previous window when
 * that fails, and hands device, back buffer, texture rules and viewport to the host before
 * restoring surfaces, buffers and channel banks. fullScreen_ records what the last completed
 * switch made, and Switch reads it to decide whether a refused full-screen request still needs a
 * windowed rebuild.
 */
#include "display/set_display.h"

#include "display/display_environment.h"
#include "display/display_host.h"
#include "performer/performer.h"
#include "platform/sys/clock.h"
#include "platform/sys/log.h"
#include "workbuffers/work_buffer.h"

namespace lv {

// kNoMatchingMode and any other code share the generic text.
const char* DisplayErrorText(int code) {
  switch (code) {
    case D3D::kNoGraphicsSystem:
      return "Lorvane GPU requires OpenGL 4.5 or later installed.\n"
             "Please install the latest graphics drivers from https://www.mesa3d.org/ or your card's vendor.";
    case D3D::kNoDevice:
      return "Lorvane GPU requires a 3D accelerated video card that includes both pixel and vertex processing.\n"
             "If you have such a card installed, it may be configured incorrectly, or it may need a driver update.";
    default:
      return "Lorvane GPU could not set up its display.";
  }
}

// Starts from the last request, so without a performance nothing changes; a performance naming
// adapter 3 on a rig with two adapters, or a negative one, asks for adapter 0.
DisplayRequest DisplaySwitch::FullScreenRequest() const {
  DisplayRequest request = d3d_.request;
  const Performance* performance = performer_.GetPerformance();
  if (performance == nullptr) return request;
  const int32_t adapter = performance->displayAdapter;
  request.adapter = adapter >= 0 && adapter < d3d_.AdapterCount() ? static_cast<uint32_t>(adapter) : 0;
  request.width = static_cast<uint32_t>(performance->width);
  request.height = static_cast<uint32_t>(performance->height);
  request.bitsPerPixel = static_cast<uint32_t>(performance->bitsPerPixel);
  request.refreshRate = static_cast<uint32_t>(performance->refreshRate);
  return request;
}

bool DisplaySwitch::SetDisplay(bool fullScreen) {
  // Checked first, so once EndSwitching has run no switch, new or queued, makes a device.
  if (ended_) {
    sys::Log("No display set up: the program is shutting down");
    return false;
  }
  if (switching_) {
    // Asked by something that ran while this switch waited for the render
    // thread: made once it is done (the last such request), never a switch
    // inside a switch.
    sys::Log("SetDisplay asked during a switch: it follows that one");
    // Only the last request is kept: full screen and then windowed asked during one switch end in
    // a single windowed switch.
    pending_ = fullScreen ? kPendingFullScreen : kPendingWindowed;
    return true;
  }
  switching_ = true;
  bool result = Switch(fullScreen);
  // A queued switch may queue another; the loop runs until none is left or shutdown began, and the
  // answer is that of the last switch.
  while (pending_ != kNonePending && !ended_) {
    const bool next = pending_ == kPendingFullScreen;
    pending_ = kNonePending;
    result = Switch(next);
  }
  // Cleared even when shutdown stopped the loop, so no stale request reaches a later SetDisplay.
  pending_ = kNonePending;
  switching_ = false;
  return result;
}

bool DisplaySwitch::Switch(bool fullScreen) {
  sys::Log("SetDisplay started");
  if (fullScreen) {
    // Checked before anything is torn down, so a request this screen cannot
    // show leaves the windowed display as it was.
    const DisplayRequest wanted = FullScreenRequest();
    // A display that is gone: a windowed output stays as it is and the switch counts as done; a
    // full-screen one is rebuilt as a window.
    if (!environment_.DisplayConnected(wanted)) {
      const bool listed = wanted.adapter < static_cast<uint32_t>(d3d_.AdapterCount());
      sys::Log("The display %s of adapter %u is not connected",
               listed ? d3d_.Adapter(static_cast<int>(wanted.adapter)).deviceName.CStr() : "(unknown)", wanted.adapter);
      environment_.ReportDisplayNotConnected(wanted);
      if (!fullScreen_) {
        sys::Log("SetDisplay finished");
        return true;
      }
      fullScreen = false;
    } else if (d3d_.FullScreenFormat(wanted) == gfx::Format::Unknown) {
      sys::Log("Display mode %ux%u, %u bits, %u Hz is not available on adapter %u", wanted.width, wanted.height,
               wanted.bitsPerPixel, wanted.refreshRate, wanted.adapter);
      environment_.ReportModeUnavailable(wanted);
      if (!fullScreen_) {
        sys::Log("SetDisplay finished");
        return true;
      }
      fullScreen = false;
    }
  }
  return Rebuild(fullScreen);
}

void DisplaySwitch::ReleaseDevice() {
  sys::Log("Releasing Frame Buffer Surfaces");
  // Work buffers hold textures of the device, so they go before D3D::Shutdown releases it.
  workBuffers_.SetCount(0);
  sys::Log("Calling D3D.Shutdown");
  d3d_.Shutdown();
}

void DisplaySwitch::PrepareWorkBuffers(int count) {
  if (ended_ || d3d_.Device() == nullptr || performer_.GetPerformance() != nullptr) return;
  workBuffers_.SetCount(count);
}

bool DisplaySwitch::Rebuild(bool fullScreen) {
  Performance* performance = performer_.GetPerformance();
  // What the device in use was made for: the way back when the new one
  // cannot be made.
  const bool hadDevice = d3d_.Device() != nullptr;
  const DisplayRequest previous = d3d_.request;

  sys::Log("Halting performance");
  // Program changes that arrive while halted wait for the first pass after
  // the switch, so no bank is bound to the device being torn down. A render
  // thread that does not answer keeps the display as it is: its pass may be
  // drawing on the device.
  bool halted = performer_.SetState(Halted);
  sys::Sleep(1);
  // Each step runs only while all before it succeeded; the first failure stops the rest and
  // refuses the switch with the display untouched.
  halted = halted && performer_.StopAllNotes();
  for (uint8_t channel = 0; halted && channel < Performer::kChannels; ++channel)
    halted = performer_.SetChannelBank(channel, nullptr);
  if (!halted) {
    sys::Log("SetDisplay refused: the render thread is not responding");
    return true;
  }
  sys::Log("Halted performance");

  sys::Log("Releasing Capture Surfaces");
  environment_.ReleaseCaptureSurfaces();
  sys::Log("Releasing Frame Buffer Surfaces");
  workBuffers_.SetCount(0);

  D3D::InitResult result;
  if (fullScreen) {
    // The old device goes before the request is read anew; the full-screen window is shown only
    // for a device that was made.
    d3d_.Shutdown();
    d3d_.request = FullScreenRequest();
    result = d3d_.Init(environment_.FullScreenWindow(), true);
    if (result == D3D::kInitOk) {
      environment_.ShowFullScreenWindow(d3d_.request);
      // The cursor is hidden only when the performance asks for it.
      if (performance != nullptr && performance->hide) environment_.ShowCursor(false);
    }
  } else {
    sys::Log("Calling D3D.Shutdown");
    d3d_.Shutdown();
    environment_.HideFullScreenWindow();
    environment_.ShowCursor(true);
    environment_.ActivateMainDialog();
    sys::Log("Calling D3D.Init");
    // A windowed device is asked at the performance's size; without a performance the last
    // request's size stays.
    if (performance != nullptr) {
      d3d_.request.width = static_cast<uint32_t>(performance->width);
      d3d_.request.height = static_cast<uint32_t>(performance->height);
    }
    result = d3d_.Init(environment_.WindowedOutput(), false);
  }
  if (result == D3D::kNoMatchingMode) {
    // Only reachable when the mode list changed under us: same as the check above.
    environment_.ReportModeUnavailable(d3d_.request);
    // This recursion goes one level at most: a windowed Init never returns kNoMatchingMode.
    return Rebuild(false);
  }
  if (result != D3D::kInitOk && hadDevice) {
    // A size or mode the device cannot be made for (a damaged project, a
    // card short of memory) must not end the show while the old one works.
    sys::Log("No device for %ux%u (code %d): going back to a %ux%u window", d3d_.request.width,
             d3d_.request.height, static_cast<int>(result), previous.width, previous.height);
    environment_.ReportModeUnavailable(d3d_.request);
    // The failed attempt is torn down, any full-screen window undone, and the previous request
    // tried in a window; a second failure falls through to the fatal path below.
    d3d_.Shutdown();
    if (fullScreen) {
      environment_.HideFullScreenWindow();
      environment_.ShowCursor(true);
      environment_.ActivateMainDialog();
      fullScreen = false;
    }
    d3d_.request = previous;
    result = d3d_.Init(environment_.WindowedOutput(), false);
  }
  if (result != D3D::kInitOk) {
    sys::Log("Direct3D initialisation failed with code %d", static_cast<int>(result));
    // Runs before FatalDisplayError, which ends the program except under tests, after which false
    // is returned.
    if (beforeFatalError_) beforeFatalError_();
    environment_.FatalDisplayError(result);
    return false;
  }
  if (!fullScreen) sys::Log("Preparing framebuffers");
  // An empty frame is begun, ended and presented on the new device; BeginFrame leaves the lock
  // held once, which the Leave in EndScene gives back, so the counts balance.
  d3d_.BeginFrame();
  {
    sys::CriticalSectionLock lock(d3d_.DeviceLock());
    d3d_.EndScene();
  }
  {
    sys::CriticalSectionLock lock(d3d_.DeviceLock());
    d3d_.Present();
  }

  host_.SetDevice(d3d_.Device());
  sys::Log(d3d_.Device() != nullptr ? "Device pointer acquired" : "Device pointer invalid");
  sys::Log("Calling D3D.GetBackBuffer");
  gfx::Surface* backBuffer = d3d_.BackBuffer();
  host_.SetCurrentTarget(backBuffer);
  sys::Log(backBuffer != nullptr ? "BackBuffer pointer acquired" : "BackBuffer pointer invalid");
  if (backBuffer != nullptr) {
    // The back buffer holds no reference of its own; AddRef and Release here only read the count
    // for the log.
    backBuffer->AddRef();
    sys::Log("Surface ref count = %u", static_cast<unsigned>(backBuffer->Release()));
  }

  const uint32_t textureCaps = d3d_.Caps().textureCaps;
  // Non-power-of-two textures count as supported unless Pow2 is reported without
  // NonPow2Conditional: Pow2 alone gives false, Pow2 with the conditional flag or neither flag
  // gives true.
  const bool nonPow2 =
      !((textureCaps & gfx::texturecaps::Pow2) && !(textureCaps & gfx::texturecaps::NonPow2Conditional));
  sys::Log("Non-Pow2 textures %s supported", nonPow2 ? "are" : "not");
  // The second rule is on when there is no performance or its npw2 is 1.
  host_.SetTextureRules(nonPow2, performance == nullptr || performance->npw2 == 1);

  sys::Log("Calling LVI.GetTargetDesc");
  host_.RefreshTargetDesc();

  sys::Log("Setting viewport properties");
  if (gfx::Device* device = d3d_.Device()) {
    sys::CriticalSectionLock lock(d3d_.DeviceLock());
    // The viewport covers the back buffer at the size Init wrote into request.
    device->SetViewport(gfx::Viewport{0, 0, d3d_.request.width, d3d_.request.height, 0.0f, 1.0f});
  }

  sys::Log("Restoring capture devices and surfaces");
  // Surfaces and work buffers are restored on the new device only after the host knows it; without
  // a performance the work buffers stay at none.
  environment_.RestoreCaptureSurfaces();
  sys::Log("Restoring Frame Buffer surfaces");
  if (performance != nullptr) workBuffers_.SetCount(performance->workBuffers);

  sys::Sleep(10);
  sys::Log("Restarting performer");
  if (performance != nullptr) {
    for (uint8_t channel = 0; channel < Performer::kChannels; ++channel) {
      // Windowed, every channel gets the current bank; full screen, only channels whose bit is set
      // in channelMask, so a mask of 0b101 binds channels 0 and 2.
      if (!fullScreen || ((performance->channelMask >> channel) & 1))
        performer_.SetChannelBank(channel, performance->currentBank);
    }
  }

  // Set only at the end of a completed rebuild, so an early return keeps the value Switch compares
  // against.
  fullScreen_ = fullScreen;
  performer_.SetState(fullScreen ? FullScreen : Live);
  sys::Log("SetDisplay finished");
  return true;
}

}  // namespace lv
