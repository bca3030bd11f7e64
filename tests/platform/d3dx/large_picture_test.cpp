// The largest picture the loaders take, 8192 x 8192, made into a texture
// with its whole mip chain on a real device: the process's peak memory grows
// by a bounded multiple of the picture's own bytes (no image-sized float
// buffers, no whole chain held beside the device's copy), and the levels
// hold the picture and its box-filtered halves.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "platform/d3dx/device_texture.h"

namespace d3dx {
namespace {

using gfx::test::DeviceTest;

constexpr uint32_t kSide = 8192;
constexpr uint64_t kMostGrowthBytes = uint64_t(768) << 20;

// A pixel of the picture: B, G, R.
void PixelAt(uint32_t x, uint32_t y, uint8_t* bgr) {
  bgr[0] = uint8_t(x * 7 + y);
  bgr[1] = uint8_t(y * 3);
  bgr[2] = uint8_t((x ^ y) >> 3);
}

// A 24-bit bottom-up BMP of the picture, written a row at a time.
void WriteBmp(const std::string& path) {
  const uint32_t rowBytes = kSide * 3;  // a multiple of 4: no padding
  const uint32_t dataBytes = rowBytes * kSide;
  std::vector<uint8_t> header(54, 0);
  auto put32 = [&header](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  header[0] = 'B';
  header[1] = 'M';
  put32(2, 54 + dataBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, kSide);
  put32(22, kSide);
  header[26] = 1;
  header[28] = 24;
  put32(34, dataBytes);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  std::vector<uint8_t> row(rowBytes);
  for (uint32_t fileRow = 0; fileRow < kSide; ++fileRow) {
    const uint32_t y = kSide - 1 - fileRow;
    for (uint32_t x = 0; x < kSide; ++x) PixelAt(x, y, &row[size_t(x) * 3]);
    out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
  }
  ASSERT_TRUE(out.good()) << "the picture could not be written to " << path;
}

// A field of /proc/self/status in bytes, or -1.
int64_t StatusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t length = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
      return std::stoll(line.substr(length + 1)) * 1024;
  return -1;
}

// Starts the peak over from the present size; false where the system cannot.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return clear.good() && StatusBytes("VmHWM") <= StatusBytes("VmRSS") + (int64_t(8) << 20);
}

// Rows `top` .. `top + rows - 1` of a 32-bit level, B, G, R, A.
std::vector<uint8_t> ReadRows(gfx::Texture* texture, uint32_t level, uint32_t top, uint32_t rows) {
  gfx::SurfaceDesc desc;
  EXPECT_EQ(gfx::Result::Ok, texture->GetLevelDesc(level, &desc));
  const gfx::Rect rect{0, int32_t(top), int32_t(desc.width), int32_t(top + rows)};
  gfx::LockedRect locked;
  std::vector<uint8_t> out;
  if (texture->LockRect(level, &locked, &rect, gfx::lock::ReadOnly) != gfx::Result::Ok) return out;
  for (uint32_t y = 0; y < rows; ++y) {
    const auto* at = static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch;
    out.insert(out.end(), at, at + size_t(desc.width) * 4);
  }
  texture->UnlockRect(level);
  return out;
}

using LargePictureTest = DeviceTest;

TEST_F(LargePictureTest, AnEightKPictureBecomesATextureInBoundedMemory) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lv_large_picture_" + std::to_string(::getpid()) + ".bmp")).string();
  WriteBmp(path);
  struct Remove {
    std::string path;
    ~Remove() { std::remove(path.c_str()); }
  } remove{path};
  if (::testing::Test::HasFatalFailure()) return;
  if (!ResetPeak()) GTEST_SKIP() << "the peak memory of the process cannot be reset here (/proc/self/clear_refs)";

  const int64_t before = StatusBytes("VmRSS");
  gfx::Texture* texture = nullptr;
  ImageInfo info;
  std::string error;
  ASSERT_EQ(gfx::Result::Ok, CreateTextureFromFileEx(device_, path, {}, &info, &texture, &error)) << error;
  const int64_t growth = StatusBytes("VmHWM") - before;
  struct Release {
    gfx::Texture* texture;
    ~Release() { texture->Release(); }
  } release{texture};
  RecordProperty("peak_growth_mib", std::to_string(growth >> 20));
  EXPECT_LT(growth, int64_t(kMostGrowthBytes)) << "the peak grew by " << (growth >> 20) << " MiB";

  ASSERT_EQ(texture->GetLevelCount(), 14u);
  // The picture itself, at its corners and middle rows.
  for (const uint32_t y : {0u, kSide / 2 + 1, kSide - 1}) {
    const std::vector<uint8_t> row = ReadRows(texture, 0, y, 1);
    ASSERT_EQ(row.size(), size_t(kSide) * 4);
    for (const uint32_t x : {0u, 1u, 4097u, kSide - 1}) {
      uint8_t bgr[3];
      PixelAt(x, y, bgr);
      EXPECT_EQ(std::vector<uint8_t>(&row[size_t(x) * 4], &row[size_t(x) * 4] + 4),
                (std::vector<uint8_t>{bgr[0], bgr[1], bgr[2], 255}))
          << x << ", " << y;
    }
  }
  // The level below: each pixel the mean of its 2 x 2 block, rounded.
  const uint32_t y1 = 1000;
  const std::vector<uint8_t> row = ReadRows(texture, 1, y1, 1);
  ASSERT_EQ(row.size(), size_t(kSide / 2) * 4);
  for (const uint32_t x : {0u, 17u, 2048u, kSide / 2 - 1}) {
    for (int c = 0; c < 3; ++c) {
      unsigned sum = 0;
      for (uint32_t dy = 0; dy < 2; ++dy)
        for (uint32_t dx = 0; dx < 2; ++dx) {
          uint8_t bgr[3];
          PixelAt(2 * x + dx, 2 * y1 + dy, bgr);
          sum += bgr[c];
        }
      EXPECT_EQ(row[size_t(x) * 4 + size_t(c)], (sum + 2) / 4) << x << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace d3dx
