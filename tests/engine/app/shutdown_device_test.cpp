// The program's end releases everything made on the device before the
// device itself: with work buffers made, the last reference is the one the
// test holds.
#include "program_lifecycle_fixture.h"

namespace {
using namespace lvtest;

TEST_F(ProgramLifecycleTest, ShutdownReleasesTheWorkBuffersBeforeTheDevice) {
  ASSERT_TRUE(lifecycle.Startup());
  workBuffers.SetCount(2);
  ASSERT_NE(workBuffers.At(1), nullptr);
  gfx::Device* device = d3d.Device();
  ASSERT_NE(device, nullptr);
  device->AddRef();
  ASSERT_TRUE(lifecycle.Shutdown());
  EXPECT_EQ(workBuffers.At(0), nullptr);
  EXPECT_EQ(device->Release(), 0u) << "references to the device outlived its shutdown";
  EXPECT_TRUE(InOrder(LogLines(), {"Shutdown starting", "step: free plugins", "Releasing Frame Buffer Surfaces",
                                   "Calling D3D.Shutdown", "Shutdown finished"}));
}

}  // namespace
