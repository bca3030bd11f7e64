/*
 * A graphics system for tests whose adapters, display modes and device failures come from a
 * SystemScript the test owns and can change between calls. Adapter count, identifiers and mode
 * enumeration are answered from the script alone. Caps and device creation go to the real graphics
 * system after the scripted overrides and refusals are applied. Each CreateDevice call's flags and
 * each RefreshAdapters call are counted in the script, so the test can read back what the engine
 * attempted.
 */
#pragma once
// The real graphics system with a supplied adapter and mode list, device
// creation that can be made to fail, and a record of the creation flags.
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gfx/graphics_system.h"

namespace lvtest {

// Each format's modes are enumerated in vector order, so a mode's index is its place in that
// vector.
struct ScriptedAdapter {
  std::string description;
  std::string deviceName;
  std::map<gfx::Format, std::vector<gfx::DisplayMode>> modes;
  gfx::DisplayArea area = {};
};

struct SystemScript {
  // By default there is one adapter with two 60 Hz modes, listed only under X8R8G8B8; asking for
  // any other format finds no modes.
  std::vector<ScriptedAdapter> adapters{{"Test adapter", "screen-0", {{gfx::Format::X8R8G8B8, {{640, 480, 60}, {1024, 768, 60}}}}}};
  // The comparison is done as int, so the default -1 matches no adapter.
  int failIdentifierOf = -1;          // this adapter's identifier query fails
  bool failHardware = false;          // hardware vertex processing is refused
  bool failSoftware = false;
  uint32_t maxBackBufferSide = 0;     // non-zero: larger back buffers are refused
  uint32_t maxTextureSide = 0;        // non-zero: the largest texture the caps give
  // Flags are pushed before any refusal is checked, so refused attempts are recorded too.
  std::vector<uint32_t> createFlags;  // every CreateDevice call's flags
  uint32_t textureCaps = 0;
  int refreshes = 0;  // RefreshAdapters calls
};

class ScriptedGraphicsSystem final : public gfx::GraphicsSystem {
 public:
  // The script is not owned and must outlive this object; real_ is null when no real system could
  // be made, which HasReal() reports.
  explicit ScriptedGraphicsSystem(SystemScript* script) : script_(script), real_(gfx::CreateGraphicsSystem()) {}

  bool HasReal() const { return real_ != nullptr; }

  uint32_t GetAdapterCount() override { return static_cast<uint32_t>(script_->adapters.size()); }
  void RefreshAdapters() override { ++script_->refreshes; }
  gfx::Result GetAdapterIdentifier(uint32_t adapter, gfx::AdapterIdentifier* id) override {
    // On either refusal, *id is left untouched.
    if (static_cast<int>(adapter) == script_->failIdentifierOf || adapter >= script_->adapters.size())
      return gfx::Result::InvalidCall;
    id->description = script_->adapters[adapter].description;
    id->deviceName = script_->adapters[adapter].deviceName;
    id->area = script_->adapters[adapter].area;
    return gfx::Result::Ok;
  }
  uint32_t GetAdapterModeCount(uint32_t adapter, gfx::Format format) override {
    if (adapter >= script_->adapters.size()) return 0;
    auto& modes = script_->adapters[adapter].modes;
    auto it = modes.find(format);
    return it == modes.end() ? 0 : static_cast<uint32_t>(it->second.size());
  }
  gfx::Result EnumAdapterModes(uint32_t adapter, gfx::Format format, uint32_t mode, gfx::DisplayMode* out) override {
    // The count is 0 both for an unknown adapter and for an unlisted format, so this one check
    // covers both; past it the format key exists and operator[] inserts nothing.
    if (mode >= GetAdapterModeCount(adapter, format)) return gfx::Result::InvalidCall;
    *out = script_->adapters[adapter].modes[format][mode];
    // Scripted modes may leave format unset, so the requested format is written in.
    out->format = format;
    return gfx::Result::Ok;
  }
  gfx::Result GetDeviceCaps(uint32_t, gfx::DeviceType type, gfx::DeviceCaps* caps) override {
    // The adapter argument is ignored and the real adapter 0 is asked; scripted textureCaps
    // overwrite the caps even when the real call failed, and that call's result is returned
    // unchanged.
    gfx::Result result = real_ ? real_->GetDeviceCaps(0, type, caps) : gfx::Result::NotAvailable;
    caps->textureCaps = script_->textureCaps;
    if (script_->maxTextureSide != 0) caps->maxTextureWidth = caps->maxTextureHeight = script_->maxTextureSide;
    return result;
  }
  gfx::Result CreateDevice(uint32_t, gfx::DeviceType type, gfx::NativeWindow focus, uint32_t flags,
                           gfx::PresentParameters* params, gfx::Device** device) override {
    script_->createFlags.push_back(flags);
    // Refusals are tried in order: hardware, then software, then size; with maxBackBufferSide
    // 1024, a 1280x720 back buffer returns OutOfVideoMemory.
    if ((flags & gfx::create::HardwareVertexProcessing) && script_->failHardware) return gfx::Result::NotAvailable;
    if ((flags & gfx::create::SoftwareVertexProcessing) && script_->failSoftware) return gfx::Result::NotAvailable;
    if (script_->maxBackBufferSide != 0 && (params->backBufferWidth > script_->maxBackBufferSide ||
                                            params->backBufferHeight > script_->maxBackBufferSide))
      return gfx::Result::OutOfVideoMemory;
    // Without a real system, any creation that passes the scripted checks still fails.
    if (!real_) return gfx::Result::NotAvailable;
    return real_->CreateDevice(0, type, focus, flags, params, device);
  }

 private:
  SystemScript* script_;
  std::unique_ptr<gfx::GraphicsSystem> real_;
};

}  // namespace lvtest
