/*
 * Creates device textures from image files, from memory or from a decoded Image. Each entry point
 * loads or takes an Image, then MakeTexture plans the texture with PlanTexture under the device's
 * limits and creates it on the device. MakeTextureLevels then produces the levels one at a time,
 * and UploadLevel copies each into the texture in bands of rows before the next level is made. A
 * texture that cannot be filled is released, and reasons come back through the optional error
 * string.
 */
#include "platform/d3dx/device_texture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <span>

#include "platform/d3dx/device_format.h"

namespace d3dx {
namespace {

// Stores the message only when the caller asked for one, and passes the result through unchanged.
gfx::Result Fail(gfx::Result result, std::string* error, const std::string& message) {
  if (error) *error = message;
  return result;
}

// Rows of a level copied into the texture per lock: the device stages no more
// than this of a large picture at a time.
constexpr size_t kBandBytes = size_t(4) << 20;

// Copies a prepared level into the texture's level, a band of rows at a time
// (the device's pitch may differ from ours).
gfx::Result UploadLevel(gfx::Texture* texture, uint32_t index, const TextureLevel& level, bool blocks) {
  gfx::SurfaceDesc desc;
  gfx::Result r = texture->GetLevelDesc(index, &desc);
  if (gfx::Failed(r)) return r;
  // A level of another size is refused rather than cropped or scaled into the device's level.
  if (desc.width != level.width || desc.height != level.height) return gfx::Result::InvalidCall;
  // Block-compressed levels go in one lock: their rows are rows of blocks.
  const uint32_t bandRows =
      blocks ? level.height : uint32_t(std::max<size_t>(1, kBandBytes / std::max<size_t>(1, level.pitch)));
  // Block levels store one row per four pixel rows, rounded up: a 10-row level has 3 rows of
  // blocks, and a level under 4 rows still has 1.
  const uint32_t storedRows = blocks ? std::max(1u, (level.height + 3) / 4) : level.height;
  // Each band holds as many rows as fit in kBandBytes at our pitch: at 16384 bytes a row (4096
  // pixels of 4 bytes), 256 rows per lock. A block level goes in a single pass over its whole
  // height.
  for (uint32_t top = 0; top < level.height; top += bandRows) {
    const uint32_t rows = std::min(bandRows, level.height - top);
    const gfx::Rect band{0, int32_t(top), int32_t(level.width), int32_t(top + rows)};
    gfx::LockedRect locked;
    // Discard asks for none of the old contents, as every row of the band is written; a null rect
    // locks the whole level.
    r = texture->LockRect(index, &locked, blocks ? nullptr : &band, gfx::lock::Discard);
    if (gfx::Failed(r)) return r;
    // Copying the smaller of the two pitches keeps each row within both buffers; any padding past
    // it in the device's rows is not written.
    const size_t rowBytes = std::min<size_t>(level.pitch, size_t(locked.pitch));
    const uint32_t copied = blocks ? storedRows : rows;
    for (uint32_t y = 0; y < copied; ++y) {
      // Destination rows count from the band's top, source rows from the level's top.
      std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch,
                  &level.data[size_t(top + y) * level.pitch], rowBytes);
    }
    r = texture->UnlockRect(index);
    if (gfx::Failed(r)) return r;
  }
  return gfx::Result::Ok;
}

// Makes the texture from the image, uploading each level as soon as it is
// made: the picture is never held as a whole chain. `pixels` gives the
// image's pixels once the texture is planned (taken over from an image the
// caller owns, or copied).
gfx::Result MakeTexture(gfx::Device* device, const Image& image, const std::function<std::vector<uint8_t>()>& pixels,
                        const TextureFileOptions& options, const TextureDeviceCaps& caps, gfx::Texture** texture,
                        std::string* error) {
  TextureRequest request;
  request.width = options.width;
  request.height = options.height;
  request.mipLevels = options.mipLevels;
  request.filter = options.filter;
  request.mipFilter = options.mipFilter;
  request.colorKey = options.colorKey;
  // A requested device format must map to one the image code knows; Unknown leaves the choice to
  // PlanTexture.
  if (options.format != gfx::Format::Unknown) {
    request.format = FromDeviceFormat(options.format);
    if (request.format == Format::Unknown) {
      return Fail(gfx::Result::NotAvailable, error,
                  std::string("no texture of format ") + gfx::FormatName(options.format) + " is made from an image");
    }
  }
  TextureDeviceCaps deviceCaps = caps;
  deviceCaps.compressedFormats = false;  // no block-compressed device formats: DXT is decoded

  TexturePlan plan;
  std::string reason;
  // PlanTexture fixes the size, level count and format under the device's limits.
  if (!PlanTexture(image, request, deviceCaps, plan, &reason)) return Fail(gfx::Result::InvalidCall, error, reason);
  const gfx::Format format = ToDeviceFormat(plan.format);
  if (format == gfx::Format::Unknown) return Fail(gfx::Result::NotAvailable, error, "no device format for the image");

  gfx::Texture* made = nullptr;
  gfx::Result r = device->CreateTexture(plan.width, plan.height, plan.levels, options.usage, format, options.pool, &made);
  if (gfx::Failed(r)) return Fail(r, error, std::string("the device made no texture: ") + gfx::ResultName(r));
  // The device may make fewer levels than planned; the sink refuses the rest, which stops
  // MakeTextureLevels before it scales them, and the texture is kept with the levels it has.
  const uint32_t levels = std::min(made->GetLevelCount(), plan.levels);
  const bool blocks = IsCompressed(plan.format);
  r = gfx::Result::Ok;
  // pixels() runs only here, after the texture exists, so an image handed over is emptied only
  // once creation has succeeded. MakeTextureLevels' own result is not read: an upload failure is
  // carried out in r, while a refusal past the last level leaves r as Ok.
  MakeTextureLevels(image, pixels(), request, plan, [&](uint32_t index, TextureLevel&& level) {
    if (index >= levels) return false;
    r = UploadLevel(made, index, level, blocks);
    return gfx::Succeeded(r);
  });
  // A texture that could not be filled is released, so the caller gets none.
  if (gfx::Failed(r)) {
    made->Release();
    return Fail(r, error, std::string("the texture could not be filled: ") + gfx::ResultName(r));
  }
  *texture = made;
  return gfx::Result::Ok;
}

// Shared tail of the file and memory loaders: a failed load returns InvalidCall and leaves the
// loader's message in `error`.
gfx::Result FromImageResult(gfx::Device* device, bool loaded, Image& image, const TextureFileOptions& options,
                            ImageInfo* info, gfx::Texture** texture, std::string* error) {
  if (!loaded) return gfx::Result::InvalidCall;
  if (texture) *texture = nullptr;
  // The image is this call's own: its pixels are taken over, not copied.
  const gfx::Result r = MakeTexture(
      device, image, [&image] { return std::move(image.pixels); }, options,
      TextureCapsOf(*device, options.mipLevels), texture, error);
  // `info` is written only on success.
  if (gfx::Succeeded(r) && info) *info = image.info;
  return r;
}

}  // namespace

// Reads the limits PlanTexture needs; if the device reports no caps, the defaults are returned.
TextureDeviceCaps TextureCapsOf(gfx::Device& device, uint32_t mipLevels) {
  gfx::DeviceCaps caps;
  TextureDeviceCaps out;
  out.compressedFormats = false;
  if (gfx::Failed(device.GetDeviceCaps(&caps))) return out;
  const bool pow2 = (caps.textureCaps & gfx::texturecaps::Pow2) != 0;
  const bool conditional = (caps.textureCaps & gfx::texturecaps::NonPow2Conditional) != 0;
  // Power-of-two sides are required when the device asks for them, unless it allows other sizes
  // conditionally and the texture has a single level.
  out.powerOfTwoOnly = pow2 && !(conditional && mipLevels == 1);
  // A zero maximum from the device leaves the default in place.
  if (caps.maxTextureWidth) out.maxWidth = caps.maxTextureWidth;
  if (caps.maxTextureHeight) out.maxHeight = caps.maxTextureHeight;
  return out;
}

gfx::Result CreateTextureFromImage(gfx::Device* device, const Image& image, const TextureFileOptions& options,
                                   const TextureDeviceCaps& caps, gfx::Texture** texture, std::string* error) {
  if (texture) *texture = nullptr;
  if (!device || !texture) return Fail(gfx::Result::InvalidCall, error, "no device or no texture out");
  // The caller keeps its image, so its pixels are copied.
  return MakeTexture(device, image, [&image] { return image.pixels; }, options, caps, texture, error);
}

gfx::Result CreateTextureFromFileEx(gfx::Device* device, const std::string& path, const TextureFileOptions& options,
                                    ImageInfo* info, gfx::Texture** texture, std::string* error) {
  if (texture) *texture = nullptr;
  if (!device || !texture) return Fail(gfx::Result::InvalidCall, error, "no device or no texture out");
  Image image;
  const bool loaded = LoadImageFromFile(path, image, error);
  const gfx::Result result = FromImageResult(device, loaded, image, options, info, texture, error);
  // Every reason names the file, as the loader's own do.
  if (loaded && gfx::Failed(result) && error != nullptr) *error = path + ": " + *error;
  return result;
}

gfx::Result CreateTextureFromFileInMemoryEx(gfx::Device* device, const void* data, size_t size,
                                            const TextureFileOptions& options, ImageInfo* info,
                                            gfx::Texture** texture, std::string* error) {
  if (texture) *texture = nullptr;
  // Null data is accepted only with a size of 0, which the loader then reports as no image data.
  if (!device || !texture || (!data && size != 0)) {
    return Fail(gfx::Result::InvalidCall, error, "no device, data or texture out");
  }
  Image image;
  const bool loaded = LoadImageFromMemory(std::span(static_cast<const uint8_t*>(data), size), image, error);
  return FromImageResult(device, loaded, image, options, info, texture, error);
}

// The short forms use default options and ask for no image info.
gfx::Result CreateTextureFromFile(gfx::Device* device, const std::string& path, gfx::Texture** texture) {
  return CreateTextureFromFileEx(device, path, {}, nullptr, texture);
}

gfx::Result CreateTextureFromFileInMemory(gfx::Device* device, const void* data, size_t size,
                                          gfx::Texture** texture) {
  return CreateTextureFromFileInMemoryEx(device, data, size, {}, nullptr, texture);
}

}  // namespace d3dx
