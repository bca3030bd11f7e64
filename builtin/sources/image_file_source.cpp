/*
 * Loads one still image as a source texture with its full mip chain and gives the source its frame
 * size and format. Advance never reports a wrap or a new frame. The descriptor lists the file
 * extensions it accepts.
 */
#include "sources/image_file_source.h"

#include <iterator>
#include <new>

#include <string>

#include "lv/lorvane_interface.h"
#include "platform/d3dx/device_texture.h"
#include "platform/sys/once_per_file.h"

namespace builtin {
namespace {

constexpr const char* kExtensions[] = {"bmp", "dds", "jpg", "png", "ppm", "tga"};

}  // namespace

const lv::ClassId ImageFileSource::kClassId = {0xBB47D16C, 0x20AC, 0x4FA0,
                                                {0xA1, 0x46, 0xC8, 0x13, 0xE6, 0xA1, 0xEF, 0x25}};

bool ImageFileSource::Open(const char* name) {
  // Cleared first, so any failure leaves no texture behind.
  texture_ = {};
  gfx::Device* device = host != nullptr ? host->GetDevice() : nullptr;
  if (name == nullptr || device == nullptr) return false;
  d3dx::TextureFileOptions options;
  options.mipLevels = 0;  // the whole chain
  d3dx::ImageInfo info;
  std::string error;
  const gfx::Result result = d3dx::CreateTextureFromFileEx(device, name, options, &info, texture_.put(), &error);
  // A failed load is logged once per file.
  if (gfx::Failed(result) || !texture_) {
    // The reason begins with the file's name.
    sys::LogOncePerFile(name, "Image File Source: cannot load " + (error.empty() ? std::string(name) : error));
    texture_ = {};
    return false;
  }
  SetFrame(info.width, info.height, uint32_t(info.format));  // the file's own pixel format
  return true;
}

bool ImageFileSource::Advance(uint32_t, bool* wrapped, bool* newFrame) {
  // The image never changes, so both flags are always false.
  if (wrapped != nullptr) *wrapped = false;
  if (newFrame != nullptr) *newFrame = false;
  return true;
}

lv::Source* ImageFileSourceDesc::Create() { return new (std::nothrow) ImageFileSource; }

int32_t ImageFileSourceDesc::NumExtensions() { return int32_t(std::size(kExtensions)); }

const char* ImageFileSourceDesc::Extension(int32_t i) {
  // Out-of-range indices give null.
  return i >= 0 && i < NumExtensions() ? kExtensions[i] : nullptr;
}

lv::SourceDesc* ImageFileSourceDescriptor() {
  static ImageFileSourceDesc desc;
  return &desc;
}

}  // namespace builtin
