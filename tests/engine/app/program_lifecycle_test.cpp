// Start-up and shutdown against the log: every step in order, MIDI input
// stopped and what the performer keeps written before the render thread
// stops, the MIDI device closed after them.
#include "program_lifecycle_fixture.h"

namespace {
using namespace lvtest;

TEST_F(ProgramLifecycleTest, StartsAndShutsDownInOrder) {
  // The fake MIDI system lists one device, Keys, so Startup opens and starts device 0; the fake
  // capture step returns false, and the expected log has the filter-graph failure after it.
  ASSERT_TRUE(lifecycle.Startup());
  // Startup leaves the performer Live.
  EXPECT_EQ(performer.State(), lv::Live);
  // Shutdown stops the MIDI input before the settings are saved and the render is finished, and
  // LoggingPort's destructor logs the close only after them.
  ASSERT_TRUE(lifecycle.Shutdown());
  // Shutdown released the graphics device.
  EXPECT_EQ(d3d.Device(), nullptr);
  // InOrder checks a subsequence: other log lines may fall between these, but each must come after
  // the one before it.
  EXPECT_TRUE(InOrder(LogLines(), {
      "Startup starting", "step: host", "step: recent files", "step: settings",
      "Initializing Common Controls", "Initializing plugins and Performer", "step: cursor off",
      "step: plugins", "step: freeframe", "Initializing Direct3D", "SetDisplay started",
      "Halting performance", "Halted performance", "Releasing Capture Surfaces",
      "Releasing Frame Buffer Surfaces", "Calling D3D.Shutdown", "Calling D3D.Init", "Calling Direct3DCreate9",
      "Direct3D created", "Attempting to create hardware device", "Device created", "Clearing device",
      "Preparing framebuffers", "Device pointer acquired", "Calling D3D.GetBackBuffer",
      "BackBuffer pointer acquired", "Non-Pow2 textures are supported", "Calling LVI.GetTargetDesc",
      "Setting viewport properties", "Restoring capture devices and surfaces", "Restoring Frame Buffer surfaces",
      "Restarting performer", "SetDisplay finished", "D3D::GetDriverInfo started", "D3D::GetDriverInfo finished",
      "Initializing DirectSound", "step: sound", "Initializing MIDI device", "MidiClass::Init", "NumDevs : 1",
      "Device 0: Keys", "midi: open 0", "midi: started", "Initializing Capture Manager", "step: capture",
      "Failed to create filter graph", "step: audio input", "Registering Clipboard Format", "step: clipboard",
      "Startup finished",
      "Shutdown starting", "midi: stopped", "step: save settings", "step: finish render", "midi: closed",
      "step: close audio input",
      "step: release capture", "step: unload freeframe", "step: free plugins", "step: release sound",
      "step: cursor on", "Shutdown finished"}));
}

}  // namespace
