/*
 * Checks the d3dx image readers by decoding sample files built by the fixtures and comparing the
 * result with a reference picture, hand-made TGA and DXT bytes, cut and forged headers, and files
 * on disk. Every test loads into an Image through LoadImageFromMemory or LoadImageFromFile, then
 * reads pixels back with PixelAt, which expects four bytes per pixel stored B, G, R, A, row after
 * row from the top. A refused input must make the loader return false and fill the error text. A
 * cut input must also leave no pixels behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "image_fixtures.h"
#include "platform/d3dx/image.h"
#include "platform/sys/regular_file.h"

using d3dx::Format;
using d3dx::Image;
using d3dx::ImageFileFormat;
using fixtures::Rgba;

namespace {

// Returns the decoded pixel at (x, y), reordering the stored B, G, R, A bytes into r, g, b, a. The
// row is widened to size_t before multiplying so a large picture's offset cannot wrap in 32 bits.
// There is no bounds check: x and y must lie inside the image.
Rgba PixelAt(const Image& img, uint32_t x, uint32_t y) {
  const uint8_t* p = &img.pixels[(size_t(y) * img.width + x) * 4];
  return {p[2], p[1], p[0], p[3]};
}

// Maps a reference pixel to what a reader without alpha should give: the same colour with alpha
// 255.
Rgba Opaque(Rgba c) { return {c.r, c.g, c.b, 255}; }
// Expected result of a 1-bit palette: a channel sum above 384 gives white, so (200, 150, 50),
// summing to 400, is white, while mid grey (128, 128, 128), summing to exactly 384, is black.
Rgba BlackOrWhite(Rgba c) { return c.r + c.g + c.b > 384 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; }
Rgba Same(Rgba c) { return c; }

// One sample file, with the format and file kind the loader must report and the rule that turns
// each reference pixel into the pixel it must decode to.
struct ReaderCase {
  const char* name;
  fixtures::Bytes bytes;
  Format format;
  ImageFileFormat fileFormat;
  std::function<Rgba(Rgba)> expected;  // what each reference pixel becomes
  // Largest allowed difference on r, g and b. Alpha is always compared exactly. The 16-bit cases
  // allow 8 because their channels keep fewer bits than a byte.
  int tolerance;                       // per channel
};

// Palette BMPs of 1, 4 and 8 bits all report P8. The DIB cases carry no file header and report Dib
// rather than Bmp.
std::vector<ReaderCase> Cases() {
  using F = Format;
  using I = ImageFileFormat;
  return {
      {"bmp 1-bit", fixtures::Bmp(1), F::P8, I::Bmp, BlackOrWhite, 0},
      {"bmp 4-bit", fixtures::Bmp(4), F::P8, I::Bmp, Opaque, 0},
      {"bmp 8-bit", fixtures::Bmp(8), F::P8, I::Bmp, Opaque, 0},
      {"dib 8-bit (no file header)", fixtures::Bmp(8, false), F::P8, I::Dib, Opaque, 0},
      {"bmp 16-bit 555", fixtures::Bmp(16), F::X1R5G5B5, I::Bmp, Opaque, 8},
      {"bmp 16-bit 565 bit fields", fixtures::Bmp(16, true, false, true), F::R5G6B5, I::Bmp, Opaque, 8},
      {"bmp 24-bit", fixtures::Bmp(24), F::R8G8B8, I::Bmp, Opaque, 0},
      {"bmp 24-bit top-down", fixtures::Bmp(24, true, true), F::R8G8B8, I::Bmp, Opaque, 0},
      {"dib 32-bit with alpha", fixtures::Bmp(32, false), F::A8R8G8B8, I::Dib, Same, 0},
      {"tga 24-bit bottom-up", fixtures::Tga(24, false, false), F::R8G8B8, I::Tga, Opaque, 0},
      {"tga 32-bit top-down", fixtures::Tga(32, false, true), F::A8R8G8B8, I::Tga, Same, 0},
      {"tga 32-bit rle", fixtures::Tga(32, true, false), F::A8R8G8B8, I::Tga, Same, 0},
      {"ppm binary", fixtures::Ppm(true), F::R8G8B8, I::Ppm, Opaque, 0},
      {"ppm text", fixtures::Ppm(false), F::R8G8B8, I::Ppm, Opaque, 0},
      {"png rgba", fixtures::Png(true), F::A8R8G8B8, I::Png, Same, 0},
      {"png rgb", fixtures::Png(false), F::R8G8B8, I::Png, Opaque, 0},
      {"dds a8r8g8b8", fixtures::Dds32(), F::A8R8G8B8, I::Dds, Same, 0},
  };
}

}  // namespace

// An ASSERT inside the loop returns from the whole test, so a load failure in one case also skips
// every case after it. SCOPED_TRACE names the case in each failure.
TEST(ImageReaders, EachFormatDecodesTheReferencePicture) {
  for (const ReaderCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Image img;
    std::string error;
    ASSERT_TRUE(d3dx::LoadImageFromMemory(c.bytes, img, &error)) << error;
    ASSERT_EQ(img.width, fixtures::kWidth);
    ASSERT_EQ(img.height, fixtures::kHeight);
    EXPECT_EQ(img.info.width, fixtures::kWidth);
    EXPECT_EQ(img.info.depth, 1u);
    EXPECT_EQ(img.info.mipLevels, 1u);
    EXPECT_EQ(img.info.format, c.format);
    EXPECT_EQ(img.info.imageFileFormat, c.fileFormat);
    EXPECT_EQ(img.info.resourceType, d3dx::ResourceType::Texture);
    // The reference is row-major from the top, so bottom-up and top-down files must both end up in
    // that order.
    for (uint32_t y = 0; y < fixtures::kHeight; ++y) {
      for (uint32_t x = 0; x < fixtures::kWidth; ++x) {
        Rgba want = c.expected(fixtures::Reference()[y * fixtures::kWidth + x]);
        Rgba got = PixelAt(img, x, y);
        // The byte subtraction is promoted to int, so a negative difference is measured by abs
        // rather than wrapping.
        EXPECT_LE(std::abs(got.r - want.r), c.tolerance) << x << "," << y;
        EXPECT_LE(std::abs(got.g - want.g), c.tolerance) << x << "," << y;
        EXPECT_LE(std::abs(got.b - want.b), c.tolerance) << x << "," << y;
        EXPECT_EQ(got.a, want.a) << x << "," << y;
      }
    }
  }
}

// The 18-byte TGA header gives image type 10 (run-length truecolour), width 3, height 2, 24 bits,
// and descriptor 0x20 for rows from the top. Packet 0x84 repeats the B, G, R triple 255, 0, 0
// (blue) five times, covering row 0 and two pixels of row 1. Packet 0x00 carries one raw pixel 0,
// 0, 255 (red) for the last place.
TEST(ImageReaders, TgaRunRepeatsItsPixelAcrossRows) {
  // 3 × 2 grey: one run packet of 5 blue pixels, one raw red pixel.
  fixtures::Bytes file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20,
                          0x80 | 4, 255, 0, 0, 0, 0, 0, 255};
  Image img;
  ASSERT_TRUE(d3dx::LoadImageFromMemory(file, img));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(PixelAt(img, i % 3, i / 3), (Rgba{0, 0, 255, 255})) << i;
  EXPECT_EQ(PixelAt(img, 2, 1), (Rgba{255, 0, 0, 255}));
}

// JPEG is lossy, so single pixels inside each coloured side are checked within 12 of the values
// the fixture encoded.
TEST(ImageReaders, JpegDecodesCloseToItsSource) {
  Image img;
  std::string error;
  ASSERT_TRUE(d3dx::LoadImageFromMemory(fixtures::Jpeg(), img, &error)) << error;
  EXPECT_EQ(img.info.format, Format::R8G8B8);
  EXPECT_EQ(img.info.imageFileFormat, ImageFileFormat::Jpg);
  ASSERT_EQ(img.width, 8u);
  Rgba left = PixelAt(img, 1, 4), right = PixelAt(img, 6, 4);
  EXPECT_NEAR(left.r, 200, 12);
  EXPECT_NEAR(left.g, 40, 12);
  EXPECT_NEAR(right.g, 180, 12);
  EXPECT_NEAR(right.b, 60, 12);
  EXPECT_EQ(left.a, 255);
}

// Colour 2 is (2·c0 + c1) / 3 and colour 3 is (c0 + 2·c1) / 3, so 255 splits into 170 and 85.
// Eight block bytes are one 4×4 DXT1 block, which is kept in compressedLevels beside the decoded
// pixels. Each row uses indices 0 to 3 by column.
TEST(ImageReaders, DxtBlocksDecodeAndStayAvailable) {
  // DXT1: red, blue, 2/3 red + 1/3 blue, 1/3 red + 2/3 blue.
  const Rgba dxt1[4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {170, 0, 85, 255}, {85, 0, 170, 255}};
  Image img;
  ASSERT_TRUE(d3dx::LoadImageFromMemory(fixtures::DdsDxt(1), img));
  EXPECT_EQ(img.info.format, Format::DXT1);
  ASSERT_EQ(img.compressedLevels.size(), 1u);
  EXPECT_EQ(img.compressedLevels[0].blocks.size(), 8u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(img, i % 4, i / 4), dxt1[i % 4]) << i;

  // DXT5 alpha: a0 = 255 > a1 = 0, so indices 2-7 interpolate in sevenths.
  ASSERT_TRUE(d3dx::LoadImageFromMemory(fixtures::DdsDxt(5), img));
  EXPECT_EQ(img.info.format, Format::DXT5);
  EXPECT_TRUE(img.hasAlpha);
  // Alpha index i from 2 to 7 is ((8 − i)·255) / 7, rounded: index 2 gives 218.6, so 219, and
  // index 7 gives 36.4, so 36. The first row holds indices 0 to 3 and the second 4 to 7, and the
  // pattern repeats, hence i % 8. The same Image is reused, so the second load must replace the
  // first.
  const uint8_t alpha[8] = {255, 0, 219, 182, 146, 109, 73, 36};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(PixelAt(img, i % 4, i / 4).a, alpha[i % 8]) << i;
}

// Every sample is cut to 0, 1 and 10 bytes and to half its size. std::min keeps the cut inside
// samples shorter than 10 bytes.
TEST(ImageReaders, CorruptOrTruncatedInputFailsWithAMessage) {
  for (const auto& [name, bytes] : fixtures::AllSamples()) {
    SCOPED_TRACE(name);
    // Cuts into the header and into the pixels; the copy is exactly as long
    // as the cut, so the sanitizers catch any read past it.
    for (size_t keep : {size_t(0), size_t(1), size_t(10), bytes.size() / 2}) {
      fixtures::Bytes cut(bytes.begin(), bytes.begin() + std::min(keep, bytes.size()));
      Image img;
      std::string error;
      EXPECT_FALSE(d3dx::LoadImageFromMemory(cut, img, &error)) << "kept " << keep;
      EXPECT_FALSE(error.empty());
      EXPECT_TRUE(img.pixels.empty());
    }
  }
}

// Each forged file must fail with an error containing the given word, so this also checks which
// check refused it.
TEST(ImageReaders, ForgedHeadersAreRefused) {
  struct Forged {
    const char* name;
    fixtures::Bytes bytes;
    const char* message;
  };
  fixtures::Bytes huge = fixtures::Bmp(24);
  // The BMP width is the little-endian 32-bit field at byte 18.
  huge[18] = 0xFF, huge[19] = 0xFF, huge[20] = 0xFF, huge[21] = 0x7F;  // width 2^31 - 1
  fixtures::Bytes badOffset = fixtures::Bmp(24);
  // Byte 10 is the low byte of the offset where the pixel data starts.
  badOffset[10] = 0xF0;  // pixels said to start past the end
  fixtures::Bytes rleOverrun = fixtures::Tga(32, true, false);
  // With no ID field, the first TGA packet is at byte 18. Its header 0xFF asks for a run of 128
  // pixels.
  rleOverrun[18] = 0x80 | 0x7F;  // first run of 128 pixels in an image of 8
  // P6 header with width 999999 and height 1 and no pixel data following.
  fixtures::Bytes ppmBig = {'P', '6', ' ', '9', '9', '9', '9', '9', '9', ' ', '1', ' ', '2', '5', '5', '\n'};
  fixtures::Bytes cube = fixtures::Dds32();
  // DDS caps2 at byte 112 set to 0x200, the cube-map flag.
  cube[112] = 0x00, cube[113] = 0x02;  // caps2: cube map
  const std::vector<Forged> cases = {
      {"huge bmp", huge, "too large"},
      {"bmp pixel offset", badOffset, "truncated"},
      {"tga run overrun", rleOverrun, "run"},
      {"ppm dimension", ppmBig, "invalid"},
      {"dds cube map", cube, "cube"},
      {"unknown", {'h', 'e', 'l', 'l', 'o'}, "unrecognised"},
  };
  for (const Forged& f : cases) {
    SCOPED_TRACE(f.name);
    Image img;
    std::string error;
    EXPECT_FALSE(d3dx::LoadImageFromMemory(f.bytes, img, &error));
    EXPECT_NE(error.find(f.message), std::string::npos) << error;
  }
}

// Writes a 24-bit TGA to the test temp folder and loads it back by path. After deleting the file,
// a second load must fail with the path inside the error.
TEST(ImageReaders, FromFileReadsTheFileAndNamesItInErrors) {
  const std::string path = ::testing::TempDir() + "d3dx_reader_test.tga";
  fixtures::Bytes bytes = fixtures::Tga(24, false, false);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  Image img;
  std::string error;
  ASSERT_TRUE(d3dx::LoadImageFromFile(path, img, &error)) << error;
  EXPECT_EQ(PixelAt(img, 2, 0), (Rgba{0, 0, 255, 255}));
  std::remove(path.c_str());
  EXPECT_FALSE(d3dx::LoadImageFromFile(path, img, &error));
  EXPECT_NE(error.find(path), std::string::npos);
}

// Builds a folder named after the process id. In it go a whole BMP, a half BMP, a link to
// /dev/zero, a FIFO, a directory and a file one byte over kMostImageFileBytes. Only the whole file
// may load. Every refusal must begin with the path and give the stated reason.
TEST(ImageReaders, FromFileReadsOnlyRegularFilesAndOnlyUpToTheirSize) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / ("d3dx_from_file_" + std::to_string(::getpid()));
  // Clears anything left by an earlier run under the same process id. The removal at the end is
  // skipped when an ASSERT returns early.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fixtures::Bytes whole = fixtures::Bmp(24);
  // Writes the first `bytes` bytes of the BMP under `name`.
  const auto write = [&](const char* name, size_t bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), long(bytes));
  };
  write("whole.bmp", whole.size());
  write("cut.bmp", whole.size() / 2);
  fs::create_symlink("/dev/zero", folder / "zero.bmp");
  // If the loader opened this FIFO with a blocking read instead of refusing it, the test would
  // hang rather than fail.
  ASSERT_EQ(::mkfifo((folder / "fifo.bmp").c_str(), 0600), 0);  // no writer: a blocking open never ends
  fs::create_directories(folder / "folder.bmp");
  // Sparse: one byte past the largest image file, without writing it.
  std::ofstream(folder / "huge.bmp").flush();
  fs::resize_file(folder / "huge.bmp", d3dx::kMostImageFileBytes + 1);

  const struct {
    const char* name;
    std::string reason;  // empty: it loads
  } cases[] = {
      {"whole.bmp", ""},
      {"cut.bmp", "truncated"},
      {"zero.bmp", "not a regular file"},
      {"fifo.bmp", "not a regular file"},
      {"folder.bmp", "not a regular file"},
      {"huge.bmp", "too large (" + std::to_string(d3dx::kMostImageFileBytes + 1) + " bytes"},
      {"missing.bmp", sys::ErrorText(ENOENT)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (folder / c.name).string();
    Image img;
    std::string error;
    EXPECT_EQ(d3dx::LoadImageFromFile(path, img, &error), c.reason.empty()) << error;
    if (c.reason.empty()) {
      // Only the pixel count is compared, which is enough to show the whole picture was read.
      EXPECT_EQ(img.width * img.height, fixtures::kWidth * fixtures::kHeight) << error;
    } else {
      // rfind from position 0 is true only when the error starts with "<path>: ".
      EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
      EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
  }
  fs::remove_all(folder);
}
