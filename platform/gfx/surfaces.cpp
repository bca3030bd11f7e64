/*
 * GlSurface is one level of a GL texture or, when the texture is 0, a CPU byte buffer. A surface
 * owned by a texture forwards its reference counting to that texture; a self-owned one counts for
 * itself and deletes itself at zero. LockRect and UnlockRect must pair: the lock hands out a
 * pointer into the CPU buffer or into a staging copy of the locked rows read from the texture, and
 * the unlock writes those rows back unless the lock was ReadOnly. UploadToTexture converts formats
 * that need a red/blue swap or an opaque alpha, a band of rows at a time.
 */
#include <algorithm>
#include <cstring>

#include "gl_device.h"
#include "gl_format.h"

namespace gfx {
namespace {

// A staging copy larger than this goes when its lock ends.
constexpr size_t kKeptStagingBytes = size_t(16) << 20;
// Pixels converted for an upload, at most this many at a time.
constexpr size_t kConvertBandBytes = size_t(4) << 20;

}  // namespace

GlSurface::GlSurface(GlDevice* device, Owner owner, GlTexture* parent, const SurfaceDesc& desc, GLuint texture,
                     GLint level)
    : device_(device), owner_(owner), parent_(parent), desc_(desc), texture_(texture), level_(level),
      refs_(owner == Owner::Self ? 1 : 0) {
  if (texture_ == 0) cpu_.assign(static_cast<size_t>(Pitch()) * desc_.height, 0);
  if (owner_ == Owner::Self) device_->AddRef();
}

GlSurface::~GlSurface() {
  {
    // The device forgets this surface under its lock, before the texture is deleted.
    DeviceScope scope(device_->Lock());
    device_->Forget(this);
    if (owner_ == Owner::Self && texture_) glDeleteTextures(1, &texture_);
  }
  // Outside the scope, so the device lock is no longer held when the device reference is dropped.
  if (owner_ == Owner::Self) device_->Release();
}

uint32_t GlSurface::AddRef() {
  if (owner_ == Owner::Texture) return parent_->AddRef();
  return ++refs_;
}

uint32_t GlSurface::Release() {
  if (owner_ == Owner::Texture) return parent_->Release();
  uint32_t current = refs_.load();
  // Decrements only while above zero, so the count never wraps; `current` keeps the value from
  // before the decrement.
  while (current > 0 && !refs_.compare_exchange_weak(current, current - 1)) {
  }
  if (current == 0) return 0;  // a device-owned surface released once too often
  // Only a Self-owned surface is deleted here; others are only counted.
  if (current == 1 && owner_ == Owner::Self) delete this;
  return current - 1;
}

Device* GlSurface::GetDevice() { return device_; }

Result GlSurface::GetDesc(SurfaceDesc* desc) {
  if (!desc) return Result::InvalidCall;
  *desc = desc_;
  return Result::Ok;
}

Result GlSurface::LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) {
  if (!locked) return Result::InvalidCall;
  DeviceScope scope(device_->Lock());
  if (locked_ || IsDepthFormat(desc_.format)) return Result::InvalidCall;
  Rect r{0, 0, static_cast<int32_t>(desc_.width), static_cast<int32_t>(desc_.height)};
  if (rect) {
    // The rect's right and bottom are exclusive, so right == width is allowed; an empty or
    // out-of-bounds rect is refused.
    if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
        rect->left >= rect->right || rect->top >= rect->bottom)
      return Result::InvalidCall;
    r = *rect;
  }
  const int bpp = BytesPerPixel(desc_.format);
  locked->pitch = Pitch();
  if (IsCpu()) {
    locked->bits = cpu_.data() + static_cast<size_t>(r.top) * Pitch() + static_cast<size_t>(r.left) * bpp;
  } else {
    // Only the rows locked are staged: a large picture is filled a band at
    // a time without a copy of the whole level.
    const int rows = r.bottom - r.top;
    // Staging holds the locked rows at full pitch, so the pointer only needs the left offset; row
    // 0 of staging is row r.top of the surface.
    staging_.resize(static_cast<size_t>(Pitch()) * rows);
    // With Discard the old pixels are not read back.
    if (!(flags & lock::Discard)) DownloadRows(staging_.data(), r.top, rows);
    locked->bits = staging_.data() + static_cast<size_t>(r.left) * bpp;
  }
  locked_ = true;
  lockRect_ = r;
  lockFlags_ = flags;
  return Result::Ok;
}

Result GlSurface::UnlockRect() {
  DeviceScope scope(device_->Lock());
  if (!locked_) return Result::InvalidCall;
  locked_ = false;
  if (!IsCpu() && !(lockFlags_ & lock::ReadOnly)) {
    const int bpp = BytesPerPixel(desc_.format);
    // Only the locked rect is uploaded, read from staging at the same left offset.
    Upload(staging_.data() + static_cast<size_t>(lockRect_.left) * bpp, Pitch(), lockRect_);
  }
  // A large staging copy is not kept for a next lock that may never come.
  if (staging_.size() > kKeptStagingBytes) std::vector<uint8_t>().swap(staging_);
  return Result::Ok;
}

void GlSurface::Download(uint8_t* pixels) { DownloadRows(pixels, 0, static_cast<int>(desc_.height)); }

void GlSurface::DownloadRows(uint8_t* pixels, int top, int rows) {
  const GlFormat& gl = GlFormatOf(desc_.format);
  const size_t size = static_cast<size_t>(Pitch()) * rows;
  glGetTextureSubImage(texture_, level_, 0, top, 0, static_cast<GLsizei>(desc_.width), rows, 1, gl.format, gl.type,
                       static_cast<GLsizei>(size), pixels);
  if (gl.swapRedBlue) SwapRedBlue(pixels, static_cast<int>(desc_.width) * rows, BytesPerPixel(desc_.format));
}

void GlSurface::Upload(const uint8_t* pixels, int pitch, const Rect& rect) {
  UploadToTexture(texture_, level_, desc_.format, pixels, pitch, rect.left, rect.top, rect.Width(), rect.Height());
}

void UploadToTexture(GLuint texture, GLint level, Format format, const uint8_t* pixels, int pitch, int x, int y,
                     int w, int h) {
  const GlFormat& gl = GlFormatOf(format);
  const int bpp = BytesPerPixel(format);
  const bool opaque16 = format == Format::X1R5G5B5;
  // Without any conversion the caller's pixels go straight to GL, with the row length taken from
  // their pitch.
  if (gl.swapRedBlue || (gl.opaque && bpp == 4) || opaque16) {
    // Converted a band of rows at a time: a large picture is not copied whole.
    const size_t rowBytes = static_cast<size_t>(w) * bpp;
    // For w = 1024 at 4 bytes, rows are 4096 bytes and a band is 4 MiB / 4096 = 1024 rows; max
    // keeps at least one row when a row is larger than the band.
    const int bandRows = static_cast<int>(std::max<size_t>(1, kConvertBandBytes / std::max<size_t>(1, rowBytes)));
    std::vector<uint8_t> converted(rowBytes * static_cast<size_t>(std::min(bandRows, h)));
    // Converted rows are packed, so the row length is the width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, w);
    for (int top = 0; top < h; top += bandRows) {
      const int rows = std::min(bandRows, h - top);
      for (int row = 0; row < rows; ++row)
        std::memcpy(converted.data() + static_cast<size_t>(row) * rowBytes,
                    pixels + static_cast<size_t>(top + row) * pitch, rowBytes);
      if (gl.swapRedBlue) SwapRedBlue(converted.data(), w * rows, bpp);
      // X formats store an opaque alpha: copies (which bypass the read swizzle) keep it.
      if (gl.opaque && bpp == 4) FillAlpha(converted.data(), w * rows);
      if (opaque16)
        for (size_t i = 1; i < rowBytes * rows; i += 2) converted[i] |= 0x80;
      glTextureSubImage2D(texture, level, x, y + top, w, rows, gl.format, gl.type, converted.data());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    return;
  }
  // GL_UNPACK_ROW_LENGTH counts pixels, hence pitch / bpp; it is reset to 0 afterwards so that
  // later uploads are not affected.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / bpp);
  glTextureSubImage2D(texture, level, x, y, w, h, gl.format, gl.type, pixels);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace gfx
