/*
 * Identifies image data by its leading bytes and passes it to the matching decoder, and reads
 * whole files into memory for that. It also holds helpers the decoders share: the size limits, an
 * output image set up as four bytes per pixel, and extraction of colour channels given by
 * bitmasks. Every failure leaves the output Image empty and reports through an optional error
 * string, and file errors name the path.
 */
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/d3dx/image.h"
#include "platform/sys/regular_file.h"
#include "image_decode.h"

namespace d3dx {

// Only the DXT formats are stored as 4x4 blocks.
bool IsCompressed(Format format) {
  switch (format) {
    case Format::DXT1:
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
      return true;
    default:
      return false;
  }
}

// For the DXT formats this is bytes per 4x4 block, for the rest bytes per pixel; Unknown gives 0.
uint32_t BlockOrPixelBytes(Format format) {
  switch (format) {
    case Format::DXT1:
      return 8;
    case Format::DXT2:
    case Format::DXT3:
    case Format::DXT4:
    case Format::DXT5:
      return 16;
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::A8B8G8R8:
    case Format::X8B8G8R8:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::X4R4G4B4:
    case Format::A8L8:
    case Format::L16:
      return 2;
    case Format::A8:
    case Format::P8:
    case Format::L8:
      return 1;
    case Format::A16B16G16R16:
      return 8;
    case Format::Unknown:
      return 0;
  }
  return 0;
}

namespace detail {

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// The product is taken in 64 bits so that two sides each under the limit cannot wrap below the
// pixel limit.
bool CheckImageSize(uint32_t width, uint32_t height, std::string* error) {
  if (width == 0 || height == 0) return Fail(error, "image has no pixels");
  if (width > kMaxImageDimension || height > kMaxImageDimension || uint64_t(width) * height > kMaxImagePixels) {
    return Fail(error, "image of " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
  }
  return true;
}

// Sets up an image of four bytes per pixel, each zero but the fourth, which is 255, for a decoder
// to fill in. A size CheckImageSize refuses leaves `out` untouched.
bool StartImage(Image& out, uint32_t width, uint32_t height, std::string* error) {
  if (!CheckImageSize(width, height, error)) return false;
  out.width = width;
  out.height = height;
  out.info.width = width;
  out.info.height = height;
  out.pixels.assign(size_t(width) * height * 4, 0);
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return true;
}

// Takes the lowest set bit as the shift and counts the contiguous set bits above it; a zero mask
// leaves no bits, and Extract then gives 0.
MaskChannel::MaskChannel(uint32_t m) : mask(m) {
  if (m == 0) return;
  while (!((m >> shift) & 1)) ++shift;
  while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
}

uint8_t MaskChannel::Extract(uint32_t pixel) const {
  if (bits == 0) return 0;
  uint32_t v = (pixel & mask) >> shift;
  // A field of 8 bits or more keeps its top 8 bits.
  if (bits >= 8) return uint8_t(v >> (bits - 8));
  // Replicate the high bits into the low ones so that full scale is 255.
  uint32_t out = 0;
  int filled = 0;
  // A 5-bit field at 31 becomes 31 << 5 | 31 = 1023 over 10 bits, and dropping 2 bits gives 255;
  // at 16 it gives 528 >> 2 = 132.
  while (filled < 8) {
    out = (out << bits) | v;
    filled += bits;
  }
  return uint8_t(out >> (filled - 8));
}

}  // namespace detail

using detail::Bytes;

bool LoadImageFromMemory(std::span<const uint8_t> data, Image& out, std::string* error) {
  out = Image{};
  Bytes bytes{data.data(), data.size()};
  // Formats with a signature are tried before those recognised by their shape.
  auto starts = [&](const char* magic, size_t n) { return bytes.Has(0, n) && std::memcmp(bytes.data, magic, n) == 0; };
  bool ok;
  if (starts("\x89PNG\r\n\x1a\n", 8)) {
    ok = detail::ReadPng(bytes, out, error);
  } else if (starts("\xFF\xD8\xFF", 3)) {
    ok = detail::ReadJpeg(bytes, out, error);
  } else if (starts("DDS ", 4)) {
    ok = detail::ReadDds(bytes, out, error);
  } else if (detail::LooksLikeBmp(bytes)) {
    ok = detail::ReadBmp(bytes, out, error);
  } else if (bytes.Has(0, 2) && bytes.U8(0) == 'P' && std::strchr("2356", bytes.U8(1)) && bytes.U8(1) != 0) {
    ok = detail::ReadPpm(bytes, out, error);
  } else if (detail::LooksLikeTga(bytes)) {
    ok = detail::ReadTga(bytes, out, error);
  } else {
    return detail::Fail(error, data.empty() ? "no image data" : "unrecognised image format");
  }
  // A decoder that fails part way may have filled `out`; it is cleared so that a failure returns
  // an empty image.
  if (!ok) {
    out = Image{};
    return false;
  }
  return true;
}

namespace {

// Reads into `data` until it is full or the file ends, and keeps what was
// read: a file cut short since it was opened is decoded as far as it goes,
// one still growing is not followed. The error number, or 0.
int ReadUpToItsSize(int fd, std::vector<uint8_t>& data) {
  size_t filled = 0;
  while (filled < data.size()) {
    const ssize_t n = ::read(fd, data.data() + filled, data.size() - filled);
    // A read cut short by a signal is retried; 0 means the file ended before its size at opening.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    filled += size_t(n);
  }
  data.resize(filled);
  return 0;
}

}  // namespace

bool LoadImageFromFile(const std::string& path, Image& out, std::string* error) {
  out = Image{};
  // Opened only as a regular file: a FIFO would wait for a writer for good,
  // and a link to /dev/zero would be read until memory runs out.
  const sys::RegularFile file = sys::OpenRegularFile(path.c_str());
  if (file.fd < 0) return detail::Fail(error, path + ": " + file.reason);
  // The size is checked before anything is allocated for it.
  if (uint64_t(file.size) > kMostImageFileBytes) {
    ::close(file.fd);
    return detail::Fail(error, path + ": too large (" + std::to_string(file.size) +
                                   " bytes; no image the program shows needs more than " +
                                   std::to_string(kMostImageFileBytes) + ")");
  }
  std::vector<uint8_t> data(size_t(file.size));
  // The descriptor is closed whether or not reading failed.
  const int failed = ReadUpToItsSize(file.fd, data);
  ::close(file.fd);
  if (failed != 0) return detail::Fail(error, path + ": " + sys::ErrorText(failed));
  std::string message;
  // The decoder's message goes into a local so that the path can be put in front of it.
  if (!LoadImageFromMemory(data, out, &message)) return detail::Fail(error, path + ": " + message);
  return true;
}

}  // namespace d3dx
