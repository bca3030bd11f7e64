// An 8192 x 8192 BMP made into a texture with its whole mip chain on a real
// device, beside ImageMagick's own halving of the same file in the same run:
// the ratio of the two is what counts, the times hold for this machine only.
// The picture is written to the temporary folder first; the program named by
// LV_CONVERT (default /usr/bin/convert) does the halving.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/d3dx/device_texture.h"
#include "platform/d3dx/texture_data.h"
#include "platform/gfx/graphics_system.h"

namespace {

constexpr uint32_t kSide = 8192;

std::string Folder() {
  static const std::string folder = [] {
    const auto path = std::filesystem::temp_directory_path() / ("lv_large_picture_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// A 24-bit picture with detail in every channel, written a row at a time.
const std::string& Picture() {
  static const std::string path = [] {
    const std::string file = Folder() + "/big.bmp";
    const uint32_t rowBytes = kSide * 3, dataBytes = rowBytes * kSide;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&header](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, 54 + dataBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    header[26] = 1;
    header[28] = 24;
    put32(34, dataBytes);
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    std::vector<uint8_t> row(rowBytes);
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < kSide; ++y) {
      for (uint32_t x = 0; x < kSide; ++x) {
        noise = noise * 1664525u + 1013904223u;
        row[size_t(x) * 3] = uint8_t(x + (noise >> 28));
        row[size_t(x) * 3 + 1] = uint8_t(y);
        row[size_t(x) * 3 + 2] = uint8_t((x ^ y) + (noise >> 24));
      }
      out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
    }
    return file;
  }();
  return path;
}

void TextureFromFile(benchmark::State& state) {
  auto system = gfx::CreateGraphicsSystem();
  if (!system) return state.SkipWithError("no OpenGL");
  gfx::PresentParameters pp;
  pp.backBufferWidth = 64;
  pp.backBufferHeight = 64;
  pp.backBufferFormat = gfx::Format::A8R8G8B8;
  gfx::Device* device = nullptr;
  if (gfx::Failed(system->CreateDevice(0, gfx::DeviceType::Hal, gfx::NativeWindow{}, gfx::create::Multithreaded, &pp,
                                       &device)))
    return state.SkipWithError("no device");
  const std::string& path = Picture();
  for (auto _ : state) {
    gfx::Texture* texture = nullptr;
    std::string error;
    if (gfx::Failed(d3dx::CreateTextureFromFileEx(device, path, {}, nullptr, &texture, &error))) {
      state.SkipWithError(error.c_str());
      break;
    }
    texture->Release();
  }
  device->Release();
}
BENCHMARK(TextureFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The CPU half alone: the file read, decoded and its chain built.
void TextureDataFromFile(benchmark::State& state) {
  const std::string& path = Picture();
  for (auto _ : state) {
    d3dx::TextureData data;
    if (!d3dx::PrepareTextureFromFile(path, {}, {}, data)) {
      state.SkipWithError("not prepared");
      break;
    }
    benchmark::DoNotOptimize(data.levels.data());
  }
}
BENCHMARK(TextureDataFromFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void ImageMagickHalf(benchmark::State& state) {
  const char* convert = std::getenv("LV_CONVERT");
  const std::string command = std::string(convert != nullptr ? convert : "/usr/bin/convert") + " '" + Picture() +
                              "' -resize 50% '" + Folder() + "/half.bmp'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("convert failed");
      break;
    }
  }
}
BENCHMARK(ImageMagickHalf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
