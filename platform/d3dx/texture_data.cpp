/*
 * Turns a decoded image into texture levels in a chosen format. PlanTexture settles the size, the
 * number of mip levels and the format from the request and the device's limits. MakeTextureLevels
 * then applies the colour key, scales the image to that size and makes each mip level from the one
 * above, passing each to a sink as soon as it is written, so the whole chain is never held at
 * once. ResizePixels scales with separable point, linear or box weights, and WriteLevel packs the
 * pixels into the target format.
 */
#include "platform/d3dx/texture_data.h"

#include <algorithm>
#include <cmath>

namespace d3dx {
namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Rounds up to a power of two, stopping at 2^31 so that the shift cannot wrap to 0 and loop: 600
// gives 1024, and 0 and 1 give 1.
uint32_t NextPowerOfTwo(uint32_t n) {
  uint32_t p = 1;
  while (p < n && p < 0x80000000u) p <<= 1;
  return p;
}

// Counts levels down to 1 along the longer side: in 256 x 64, 256 halves eight times, giving 9
// levels.
uint32_t FullChainLength(uint32_t w, uint32_t h) {
  uint32_t levels = 1;
  for (uint32_t s = std::max(w, h); s > 1; s >>= 1) ++levels;
  return levels;
}

// Only the low byte of a set value names the filter; kDefault and unknown values take the
// fallback.
Filter FilterOf(uint32_t value, Filter fallback) {
  if (value == kDefault) return fallback;
  switch (value & 0xFF) {
    case 1:
      return Filter::None;
    case 2:
      return Filter::Point;
    case 3:
      return Filter::Linear;
    case 4:
      return Filter::Triangle;
    case 5:
      return Filter::Box;
    default:
      return fallback;
  }
}

uint32_t ChosenSize(uint32_t requested, uint32_t fromImage) {
  return requested == 0 || requested == kDefault || requested == kDefaultNonPow2 ? fromImage : requested;
}

// Alpha-bearing formats the default choice falls back on.
Format DefaultFormat(const Image& image, bool keyed) { return image.hasAlpha || keyed ? Format::A8R8G8B8 : Format::X8R8G8B8; }

// Formats a device is not asked for directly: the nearest one that is written.
Format NearestWritable(Format f) {
  // R8G8B8 widens to X8R8G8B8, P8 and A16B16G16R16 to A8R8G8B8, and L16 to L8; the rest pass
  // through for CanWriteFormat to judge.
  switch (f) {
    case Format::R8G8B8:
      return Format::X8R8G8B8;
    case Format::P8:
    case Format::A16B16G16R16:
      return Format::A8R8G8B8;
    case Format::L16:
      return Format::L8;
    default:
      return f;
  }
}

// Packs B, G, R, A bytes into 16 bits, blue lowest, keeping each channel's top bits; with no alpha
// the bits left above red are set to ones. For R5G6B5, bytes 0, 0, 255 give 31 << 11 = 0xF800; for
// X1R5G5B5, bit 15 is set.
uint16_t Pack16(const uint8_t* p, int rBits, int gBits, int bBits, int aBits) {
  auto take = [](uint8_t v, int bits) { return uint32_t(v) >> (8 - bits); };
  uint32_t v = take(p[0], bBits) | take(p[1], gBits) << bBits | take(p[2], rBits) << (bBits + gBits);
  if (aBits) v |= take(p[3], aBits) << (bBits + gBits + rBits);
  else v |= ((1u << (16 - bBits - gBits - rBits)) - 1) << (bBits + gBits + rBits);
  return uint16_t(v);
}

// Writes one level from B, G, R, A pixels, its pitch being the width times bytes per pixel, with
// no padding. PlanTexture lets through only formats CanWriteFormat accepts, and each has a case
// here or a 16-bit packing.
TextureLevel WriteLevel(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, Format format) {
  TextureLevel level{w, h, w * BlockOrPixelBytes(format), {}};
  const size_t count = size_t(w) * h;
  level.data.resize(size_t(level.pitch) * h);
  uint8_t* out = level.data.data();
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = &bgra[i * 4];
    switch (format) {
      case Format::A8R8G8B8:
        std::copy(p, p + 4, out + i * 4);
        break;
      case Format::X8R8G8B8:
        std::copy(p, p + 3, out + i * 4);
        out[i * 4 + 3] = 255;
        break;
      case Format::A8B8G8R8:
      case Format::X8B8G8R8:
        out[i * 4] = p[2];
        out[i * 4 + 1] = p[1];
        out[i * 4 + 2] = p[0];
        out[i * 4 + 3] = format == Format::A8B8G8R8 ? p[3] : 255;
        break;
      case Format::L8:
      case Format::A8L8: {
        // Rec. 601 luma, as a grey texture made from colour shows it.
        uint8_t l = uint8_t((p[2] * 299 + p[1] * 587 + p[0] * 114 + 500) / 1000);
        // Pure red gives (255 × 299 + 500) / 1000 = 76; white gives 255.
        if (format == Format::L8) {
          out[i] = l;
        } else {
          out[i * 2] = l;
          out[i * 2 + 1] = p[3];
        }
        break;
      }
      case Format::A8:
        out[i] = p[3];
        break;
      default: {
        uint16_t v = 0;
        if (format == Format::R5G6B5) v = Pack16(p, 5, 6, 5, 0);
        if (format == Format::X1R5G5B5) v = Pack16(p, 5, 5, 5, 0);
        if (format == Format::A1R5G5B5) v = Pack16(p, 5, 5, 5, 1);
        if (format == Format::A4R4G4B4) v = Pack16(p, 4, 4, 4, 4);
        if (format == Format::X4R4G4B4) v = Pack16(p, 4, 4, 4, 0);
        out[i * 2] = uint8_t(v);
        out[i * 2 + 1] = uint8_t(v >> 8);
        break;
      }
    }
  }
  return level;
}

// Weights of the source pixels that cover each destination pixel, along one axis.
struct Tap {
  // Weight k applies to source pixel first + k.
  uint32_t first = 0;
  std::vector<float> weights;
};

// For each of `to` destination pixels, lists the source pixels and their weights along one axis,
// with positions mapped by scale = from / to; any filter other than Point and Linear is done as
// Box.
std::vector<Tap> AxisTaps(uint32_t from, uint32_t to, Filter filter) {
  std::vector<Tap> taps(to);
  const double scale = double(from) / to;
  for (uint32_t i = 0; i < to; ++i) {
    Tap& t = taps[i];
    if (filter == Filter::Point) {
      // Takes the source pixel under the destination's centre: from 4 to 2, pixels 1 and 3.
      t.first = std::min(from - 1, uint32_t((i + 0.5) * scale));
      t.weights = {1.0f};
    } else if (filter == Filter::Linear) {
      // Blends the two source pixels either side of the centre; at an edge both clamp to one
      // pixel, which then weighs 1. From 2 to 4, destination 1 has centre 0.25: 0.75 of pixel 0
      // and 0.25 of pixel 1.
      double centre = (i + 0.5) * scale - 0.5;
      double lo = std::floor(centre);
      double frac = centre - lo;
      int64_t a = std::clamp<int64_t>(int64_t(lo), 0, from - 1), b = std::clamp<int64_t>(int64_t(lo) + 1, 0, from - 1);
      t.first = uint32_t(a);
      if (a == b) {
        t.weights = {1.0f};
      } else {
        t.weights = {float(1 - frac), float(frac)};
      }
    } else {
      // Box: each source pixel weighs as much as it covers of the destination pixel.
      double start = i * scale, end = (i + 1) * scale;
      // From 3 to 2 (scale 1.5), destination 0 spans 0..1.5: pixel 0 covers 1 and weighs 2/3,
      // pixel 1 covers 0.5 and weighs 1/3.
      uint32_t first = uint32_t(std::floor(start));
      uint32_t last = std::min(from - 1, uint32_t(std::ceil(end) - 1));
      t.first = first;
      for (uint32_t s = first; s <= last; ++s) {
        double cover = std::min(end, double(s + 1)) - std::max(start, double(s));
        t.weights.push_back(float(cover / scale));
      }
    }
  }
  return taps;
}

}  // namespace

bool CanWriteFormat(Format format) {
  switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::X4R4G4B4:
    case Format::L8:
    case Format::A8L8:
    case Format::A8:
      return true;
    default:
      return false;
  }
}

// Scales pixels of four bytes each to a new size; `pixels` must hold width × height of them.
// Triangle is done as Box, and an exact halving by Box takes the 2 x 2 mean below.
std::vector<uint8_t> ResizePixels(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height,
                                  uint32_t newWidth, uint32_t newHeight, Filter filter) {
  std::vector<uint8_t> out(size_t(newWidth) * newHeight * 4, 0);
  // Rows and columns beyond the smaller size are dropped from the source or left zero in the
  // result.
  if (filter == Filter::None) {
    // No scaling: the image sits in the top-left corner, the rest is transparent black.
    for (uint32_t y = 0; y < std::min(height, newHeight); ++y) {
      const uint8_t* src = &pixels[size_t(y) * width * 4];
      std::copy(src, src + size_t(std::min(width, newWidth)) * 4, &out[size_t(y) * newWidth * 4]);
    }
    return out;
  }
  if (filter == Filter::Triangle) filter = Filter::Box;
  if (filter == Filter::Box && width == newWidth * 2 && height == newHeight * 2) {
    // A mip level of even sides: the mean of each 2 x 2 block, rounded half
    // up, as the weights of one half each give it.
    const size_t srcRow = size_t(width) * 4;
    for (uint32_t y = 0; y < newHeight; ++y) {
      const uint8_t* top = &pixels[size_t(y) * 2 * srcRow];
      const uint8_t* bottom = top + srcRow;
      uint8_t* dst = &out[size_t(y) * newWidth * 4];
      // Values 10, 11, 12 and 13 in one channel give (46 + 2) >> 2 = 12.
      for (uint32_t x = 0; x < newWidth; ++x, top += 8, bottom += 8, dst += 4)
        for (int c = 0; c < 4; ++c)
          dst[c] = uint8_t((unsigned(top[c]) + top[c + 4] + bottom[c] + bottom[c + 4] + 2) >> 2);
    }
    return out;
  }
  const std::vector<Tap> xs = AxisTaps(width, newWidth, filter), ys = AxisTaps(height, newHeight, filter);
  // Each source row is filtered across into floats as the destination rows
  // need it, then the rows are weighed down; two filtered rows are kept, as
  // consecutive destination rows share theirs, so no image-sized buffer is
  // made.
  struct Across {
    int64_t source = -1;
    std::vector<float> values;
  };
  // `next` alternates, so the slot refilled is the one filled less recently; a source row already
  // in either slot is reused as it is.
  Across kept[2];
  int next = 0;
  const auto across = [&](uint32_t sy) -> const float* {
    for (const Across& row : kept)
      if (row.source == sy) return row.values.data();
    Across& row = kept[next];
    next ^= 1;
    row.source = sy;
    row.values.resize(size_t(newWidth) * 4);
    for (uint32_t x = 0; x < newWidth; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < xs[x].weights.size(); ++k) {
        const uint8_t* p = &pixels[(size_t(sy) * width + xs[x].first + k) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += xs[x].weights[k] * p[c];
      }
      std::copy(acc, acc + 4, &row.values[size_t(x) * 4]);
    }
    return row.values.data();
  };
  std::vector<float> acc(size_t(newWidth) * 4);
  for (uint32_t y = 0; y < newHeight; ++y) {
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (size_t k = 0; k < ys[y].weights.size(); ++k) {
      const float* row = across(ys[y].first + uint32_t(k));
      const float w = ys[y].weights[k];
      for (size_t i = 0; i < acc.size(); ++i) acc[i] += w * row[i];
    }
    uint8_t* dst = &out[size_t(y) * newWidth * 4];
    // Adding 0.5 and clamping rounds to the nearest value within 0..255, including small
    // overshoots from the float weights.
    for (size_t i = 0; i < acc.size(); ++i) dst[i] = uint8_t(std::clamp(acc[i] + 0.5f, 0.0f, 255.0f));
  }
  return out;
}

bool PlanTexture(const Image& image, const TextureRequest& request, const TextureDeviceCaps& caps, TexturePlan& out,
                 std::string* error) {
  out = TexturePlan{};
  out.info = image.info;
  // The pixel buffer must hold exactly four bytes a pixel for the size, or nothing is planned.
  if (image.width == 0 || image.height == 0 || image.pixels.size() != size_t(image.width) * image.height * 4) {
    return Fail(error, "image has no pixels");
  }
  uint32_t w = ChosenSize(request.width, image.width), h = ChosenSize(request.height, image.height);
  // Rounding up to powers of two comes first, then the device's maximum caps each side; a maximum
  // of 0 is read as 1.
  if (caps.powerOfTwoOnly) {
    w = NextPowerOfTwo(w);
    h = NextPowerOfTwo(h);
  }
  w = std::min(w, std::max(1u, caps.maxWidth));
  h = std::min(h, std::max(1u, caps.maxHeight));
  if (w > kMaxImageDimension || h > kMaxImageDimension) return Fail(error, "texture size is too large");
  out.width = w;
  out.height = h;

  const uint32_t full = FullChainLength(w, h);
  // 0 and kDefault ask for the full chain; kFromFile takes the file's count, at least 1; every
  // count is capped at the full chain, so 256 x 64 asked for 20 gets 9.
  if (request.mipLevels == 0 || request.mipLevels == kDefault) {
    out.levels = full;
  } else if (request.mipLevels == kFromFile) {
    out.levels = std::min(full, std::max(1u, image.info.mipLevels));
  } else {
    out.levels = std::min(full, request.mipLevels);
  }

  const bool sameSize = w == image.width && h == image.height;
  // The file's blocks are used as stored only if the device takes block formats, the size is
  // unchanged, no colour key applies and the request names no other format.
  const bool fileCompressed = IsCompressed(image.info.format) && !image.compressedLevels.empty();
  out.fileBlocks = fileCompressed && caps.compressedFormats && sameSize && request.colorKey == 0 &&
                   (request.format == Format::Unknown || request.format == image.info.format);
  if (out.fileBlocks) {
    // The file's own blocks, as many levels as it stores.
    out.format = image.info.format;
    out.levels = std::min<uint32_t>(out.levels, uint32_t(image.compressedLevels.size()));
    return true;
  }
  // With no format requested, A8R8G8B8 is chosen when the image has alpha or a key will cut holes,
  // and X8R8G8B8 otherwise.
  const Format format = request.format == Format::Unknown ? DefaultFormat(image, request.colorKey != 0)
                                                          : NearestWritable(request.format);
  if (!CanWriteFormat(format)) {
    return Fail(error, "cannot make a texture of format " + std::to_string(static_cast<uint32_t>(request.format)) +
                           " from this image");
  }
  out.format = format;
  return true;
}

// Makes the planned levels and hands each to `take` with its index; a false from `take` stops at
// once and returns false. `pixels` is taken by value so that it can be changed and moved into
// levels; with the file's blocks it is not read.
bool MakeTextureLevels(const Image& image, std::vector<uint8_t> pixels, const TextureRequest& request,
                       const TexturePlan& plan, const LevelSink& take) {
  if (plan.fileBlocks) {
    for (uint32_t i = 0; i < plan.levels; ++i) {
      const CompressedLevel& c = image.compressedLevels[i];
      // A block level's pitch is its blocks across times the block's bytes: 100 pixels of DXT5
      // give 25 × 16 = 400.
      if (!take(i, {c.width, c.height, std::max(1u, (c.width + 3) / 4) * BlockOrPixelBytes(plan.format), c.blocks}))
        return false;
    }
    return true;
  }
  if (request.colorKey != 0) {
    // Byte k of the key is bits 8k..8k+7, so 0xAARRGGBB matches bytes BB, GG, RR, AA in pixel
    // order. A match becomes all zero, which is transparent black.
    const uint8_t key[4] = {uint8_t(request.colorKey), uint8_t(request.colorKey >> 8), uint8_t(request.colorKey >> 16),
                            uint8_t(request.colorKey >> 24)};
    for (size_t i = 0; i < pixels.size(); i += 4) {
      if (std::equal(key, key + 4, &pixels[i])) std::fill(&pixels[i], &pixels[i] + 4, 0);
    }
  }
  const Filter filter = FilterOf(request.filter, Filter::Box);
  const Filter mipFilter = FilterOf(request.mipFilter, Filter::Box);
  uint32_t lw = plan.width, lh = plan.height;
  if (lw != image.width || lh != image.height) pixels = ResizePixels(pixels, image.width, image.height, lw, lh, filter);

  // One level is made from the one above while that one is still held; the
  // sink gets each as soon as it is made. A 32-bit level is its B, G, R, A
  // pixels themselves (an opaque one with its alpha set, which the levels
  // below it do not see: their alpha is set too).
  const bool sameBytes = plan.format == Format::A8R8G8B8 || plan.format == Format::X8R8G8B8;
  if (plan.format == Format::X8R8G8B8)
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  for (uint32_t i = 0; i < plan.levels; ++i) {
    std::vector<uint8_t> below;
    // Each level halves, rounding down and never below 1: 5 x 3, then 2 x 1, then 1 x 1.
    uint32_t nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
    // The next level is made before this one is written or moved, since a 32-bit level takes the
    // pixels themselves. A mip filter of None would crop rather than shrink, so Point takes its
    // place.
    if (i + 1 < plan.levels)
      below = ResizePixels(pixels, lw, lh, nw, nh, mipFilter == Filter::None ? Filter::Point : mipFilter);
    TextureLevel level = sameBytes ? TextureLevel{lw, lh, lw * 4, std::move(pixels)} : WriteLevel(pixels, lw, lh, plan.format);
    pixels = std::move(below);
    if (!take(i, std::move(level))) return false;
    lw = nw;
    lh = nh;
  }
  return true;
}

namespace {

// Plans the texture, then makes its levels from `pixels` (the image's own,
// or moved out of it once planned) into `out`.
template <typename Pixels>
bool Prepare(const Image& image, Pixels pixels, const TextureRequest& request, const TextureDeviceCaps& caps,
             TextureData& out, std::string* error) {
  out = TextureData{};
  TexturePlan plan;
  const bool planned = PlanTexture(image, request, caps, plan, error);
  // The image's info is passed out even when planning fails.
  out.info = plan.info;
  if (!planned) return false;
  out.format = plan.format;
  out.width = plan.width;
  out.height = plan.height;
  // With the file's blocks the pixels are not needed, so pixels() is not called and an image
  // passed by rvalue keeps them.
  return MakeTextureLevels(image, plan.fileBlocks ? std::vector<uint8_t>{} : pixels(), request, plan,
                           [&out](uint32_t, TextureLevel&& level) {
                             out.levels.push_back(std::move(level));
                             return true;
                           });
}

}  // namespace

bool PrepareTexture(const Image& image, const TextureRequest& request, const TextureDeviceCaps& caps,
                    TextureData& out, std::string* error) {
  return Prepare(image, [&image] { return image.pixels; }, request, caps, out, error);
}

bool PrepareTexture(Image&& image, const TextureRequest& request, const TextureDeviceCaps& caps, TextureData& out,
                    std::string* error) {
  // The pixels are moved out only after PlanTexture has checked them; `image` is still read for
  // its size and info.
  return Prepare(image, [&image] { return std::move(image.pixels); }, request, caps, out, error);
}

bool PrepareTextureFromFile(const std::string& path, const TextureRequest& request, const TextureDeviceCaps& caps,
                            TextureData& out, std::string* error) {
  Image image;
  if (!LoadImageFromFile(path, image, error)) return false;
  return PrepareTexture(std::move(image), request, caps, out, error);
}

bool PrepareTextureFromMemory(std::span<const uint8_t> data, const TextureRequest& request,
                              const TextureDeviceCaps& caps, TextureData& out, std::string* error) {
  Image image;
  if (!LoadImageFromMemory(data, image, error)) return false;
  return PrepareTexture(std::move(image), request, caps, out, error);
}

}  // namespace d3dx
