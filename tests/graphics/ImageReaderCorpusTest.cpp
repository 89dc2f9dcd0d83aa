// Decodes PNG, BMP and TGA files that ImageMagick writes and compares every pixel with ImageMagick's own
// reading of the same file.

#include <gtest/gtest.h>
#include <img/ImageReader.h>
#include <io/FileInputStream.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ImageTestUtil.h"

namespace {

using gr::SurfaceFormat;
using imagetest::Bytes;

// One parameter of the suite. The test runs ImageMagick on the shared source picture named by
// source, using options, and checks the header bytes to confirm ImageMagick chose the intended
// encoding. It then compares the reader's RGBA output with ImageMagick's own decoding of the same
// file. Some expected formats differ from what the options alone suggest: 2- and 4-bit PNG
// palettes are expected as B8G8R8 or A8B8G8R8 rather than P8. Grey or RGB PNGs with a transparent
// key are expected with alpha, as A8L8 or A8B8G8R8.
struct CorpusCase {
  const char* name;
  const char* source;   // one of the source pictures made in SetUpTestSuite
  const char* options;  // ImageMagick options between the source and the output
  const char* output;   // output file name, with ImageMagick's format prefix where one is needed
  io::FileFormat format;
  SurfaceFormat::SurfaceFormatType stored;  // format the reader reports
  std::vector<std::pair<int, int>> header;  // (offset, byte) that show the file is of the intended kind
  bool sixteenBit;                          // compare with the high bytes of ImageMagick's 16-bit reading
};

// googletest finds this overload by argument-dependent lookup and uses it to print a parameter, so
// failure messages show the case name instead of a dump of the struct's bytes.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

// PNG header bytes: 24 bit depth, 25 colour type, 28 interlace.
const CorpusCase kCases[] = {
    {"png_grey8",
     "src8.png",
     "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=8",
     "grey8.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::L8,
     {{24, 8}, {25, 0}},
     false},
    {"png_grey_alpha8",
     "src8.png",
     "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8",
     "greyalpha8.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8L8,
     {{24, 8}, {25, 4}},
     false},
    {"png_rgb8",
     "src8.png",
     "-alpha off -define png:color-type=2 -define png:bit-depth=8",
     "rgb8.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::B8G8R8,
     {{24, 8}, {25, 2}},
     false},
    {"png_rgba8",
     "src8.png",
     "-define png:color-type=6 -define png:bit-depth=8",
     "rgba8.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8B8G8R8,
     {{24, 8}, {25, 6}},
     false},
    {"png_palette8",
     "src8.png",
     "-alpha off -colors 200",
     "PNG8:palette8.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::P8,
     {{24, 8}, {25, 3}},
     false},
    {"png_palette8_alpha",
     "src8.png",
     "-colors 64",
     "palette8alpha.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::P8,
     {{24, 8}, {25, 3}},
     false},
    {"png_grey1",
     "src8.png",
     "-colorspace Gray -alpha off -threshold 50% -define png:color-type=0 -define png:bit-depth=1",
     "grey1.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::L8,
     {{24, 1}, {25, 0}},
     false},
    {"png_grey4",
     "src8.png",
     "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=4",
     "grey4.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::L8,
     {{24, 4}, {25, 0}},
     false},
    {"png_palette2",
     "src8.png",
     "-alpha off -colors 4 -define png:bit-depth=2",
     "PNG8:palette2.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::B8G8R8,
     {{24, 2}, {25, 3}},
     false},
    {"png_palette4",
     "src8.png",
     "-alpha off -colors 12 -define png:bit-depth=4 -define png:color-type=3",
     "palette4.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::B8G8R8,
     {{24, 4}, {25, 3}},
     false},
    {"png_palette4_alpha",
     "src8.png",
     "-colors 12 -define png:bit-depth=4",
     "PNG8:palette4alpha.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8B8G8R8,
     {{24, 4}, {25, 3}},
     false},
    {"png_grey8_key",
     "src8.png",
     "-colorspace Gray -alpha off -fill black -draw 'point 0,0' -transparent black -define png:color-type=0",
     "grey8key.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8L8,
     {{24, 8}, {25, 0}},
     false},
    {"png_rgb8_key",
     "src8.png",
     "-alpha off -fill black -draw 'point 0,0' -transparent black -define png:color-type=2 -define png:bit-depth=8",
     "rgb8key.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8B8G8R8,
     {{24, 8}, {25, 2}},
     false},
    {"png_rgba8_interlaced",
     "src8.png",
     "-interlace PNG -define png:color-type=6 -define png:bit-depth=8",
     "interlaced.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8B8G8R8,
     {{24, 8}, {25, 6}, {28, 1}},
     false},
    {"png_rgb16",
     "src16.png",
     "-alpha off -define png:color-type=2 -define png:bit-depth=16",
     "rgb16.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::B8G8R8,
     {{24, 16}, {25, 2}},
     true},
    {"png_rgba16",
     "src16.png",
     "-define png:color-type=6 -define png:bit-depth=16",
     "rgba16.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8B8G8R8,
     {{24, 16}, {25, 6}},
     true},
    {"png_grey16",
     "src16.png",
     "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=16",
     "grey16.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::L8,
     {{24, 16}, {25, 0}},
     true},
    {"png_grey_alpha16",
     "src16.png",
     "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16",
     "greyalpha16.png",
     io::FILEFORMAT_PNG,
     SurfaceFormat::A8L8,
     {{24, 16}, {25, 4}},
     true},

    // BMP: 14 info header size, 28 bits per pixel, 30 compression, 18 width.
    {"bmp24",
     "src8.png",
     "-alpha off -type TrueColor -compress None",
     "BMP3:rgb24.bmp",
     io::FILEFORMAT_BMP,
     SurfaceFormat::R8G8B8,
     {{14, 40}, {28, 24}, {30, 0}},
     false},
    {"bmp8",
     "src8.png",
     "-alpha off -colors 200 -type Palette -compress None",
     "BMP3:palette8.bmp",
     io::FILEFORMAT_BMP,
     SurfaceFormat::P8,
     {{14, 40}, {28, 8}, {30, 0}},
     false},
    {"bmp4",
     "src8.png",
     "-alpha off -colors 12 -type Palette -compress None",
     "BMP3:palette4.bmp",
     io::FILEFORMAT_BMP,
     SurfaceFormat::P4,
     {{14, 40}, {28, 4}, {30, 0}},
     false},
    // 9 pixels of 4 bits need 5 bytes, padded to 8.
    {"bmp4_width9",
     "src8.png",
     "-alpha off -resize 9x7! -colors 12 -type Palette -compress None",
     "BMP3:palette4w9.bmp",
     io::FILEFORMAT_BMP,
     SurfaceFormat::P4,
     {{14, 40}, {18, 9}, {28, 4}},
     false},

    // TGA: 1 colour-map type, 2 image type, 16 pixel depth, 17 descriptor (bit 5: top-left origin).
    {"tga24",
     "src8.png",
     "-alpha off",
     "rgb24.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::R8G8B8,
     {{2, 2}, {16, 24}, {17, 0}},
     false},
    {"tga32",
     "src8.png",
     "",
     "rgba32.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::A8R8G8B8,
     {{2, 2}, {16, 32}, {17, 8}},
     false},
    {"tga24_top",
     "src8.png",
     "-alpha off -orient TopLeft",
     "rgb24top.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::R8G8B8,
     {{2, 2}, {16, 24}, {17, 0x20}},
     false},
    {"tga24_rle",
     "runs.png",
     "-alpha off -type TrueColor -compress RLE",
     "rgb24rle.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::R8G8B8,
     {{2, 10}, {16, 24}, {17, 0}},
     false},
    {"tga32_rle",
     "runs.png",
     "-type TrueColorAlpha -compress RLE",
     "rgba32rle.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::A8R8G8B8,
     {{2, 10}, {16, 32}, {17, 8}},
     false},
    {"tga32_rle_top",
     "runs.png",
     "-type TrueColorAlpha -compress RLE -orient TopLeft",
     "rgba32rletop.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::A8R8G8B8,
     {{2, 10}, {16, 32}, {17, 0x28}},
     false},
    {"tga_palette",
     "src8.png",
     "-alpha off -colors 50 -type Palette",
     "palette.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::P8,
     {{1, 1}, {2, 1}, {16, 8}, {17, 0}},
     false},
    {"tga_palette_rle",
     "runs.png",
     "-alpha off -colors 50 -type Palette -compress RLE",
     "paletterle.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::P8,
     {{1, 1}, {2, 9}, {16, 8}},
     false},
    {"tga_palette_top",
     "src8.png",
     "-alpha off -colors 50 -type Palette -orient TopLeft",
     "palettetop.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::P8,
     {{1, 1}, {2, 1}, {17, 0x20}},
     false},
    {"tga_grey",
     "src8.png",
     "-colorspace Gray -alpha off",
     "grey.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::L8,
     {{2, 3}, {16, 8}},
     false},
    {"tga_grey_rle",
     "runs.png",
     "-colorspace Gray -alpha off -compress RLE",
     "greyrle.tga",
     io::FILEFORMAT_TGA,
     SurfaceFormat::L8,
     {{2, 11}, {16, 8}},
     false},
};

// Fixture shared by every case in kCases. SetUpTestSuite makes the source pictures once per suite
// and keeps them in the static dir. ok records whether all of them were made, so each case can
// report a failed setup by itself.
class ImageReaderCorpusTest : public ::testing::TestWithParam<CorpusCase> {
 public:
  // ASSERT_TRUE in a static function only returns from that function. If the directory cannot be
  // made, ok stays false and each case then fails on its own check of ok.
  static void SetUpTestSuite() {
    // Allocated here and deleted in TearDownTestSuite, so the directory and its files live across
    // all cases of the suite.
    dir = new imagetest::TempDir();
    ASSERT_TRUE(dir->valid());
    const std::string im = imagetest::imageMagick();
    // Colour noise with an alpha ramp from opaque (left) to clear (right), 13 x 7 so that rows need padding.
    const std::string alphaRamp =
        " \\( -size 7x13 gradient:white-black -rotate 90 \\) -alpha off"
        " -compose CopyOpacity -composite ";
    // The three commands are joined with &&, so the first one that fails skips the rest and leaves
    // ok false; run returns 0 on success. Every path is wrapped in single quotes for the shell.
    // src8 and src16 differ in plasma seed and bit depth, and runs.png feeds the run-length TGA
    // cases.
    ok = imagetest::run(im + " -size 13x7 -seed 7 plasma:fractal" + alphaRamp + "-depth 8 '" + dir->file("src8.png") +
                        "'") == 0 &&
         imagetest::run(im + " -size 13x7 -seed 11 plasma:fractal" + alphaRamp + "-depth 16 '" +
                        dir->file("src16.png") + "'") == 0 &&
         // Flat runs longer than one run-length packet, noise, and several alpha levels, 150 x 5.
         imagetest::run(im + " -size 150x5 xc:'#33669980' -fill '#ff0000' -draw 'rectangle 3,0 140,1'" +
                        " \\( -size 30x3 -seed 5 plasma:fractal \\) -geometry +60+2 -composite -depth 8 '" +
                        dir->file("runs.png") + "'") == 0;
  }
  // Deleting the TempDir ends the suite's shared state; dir is reset so nothing later can reach
  // the deleted directory.
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

 protected:
  // Shared by all cases: dir holds the sources and every case's outputs, and ok stays false until
  // every source has been written.
  static imagetest::TempDir* dir;
  static bool ok;
};

imagetest::TempDir* ImageReaderCorpusTest::dir = nullptr;
bool ImageReaderCorpusTest::ok = false;

TEST_P(ImageReaderCorpusTest, DecodesLikeImageMagick) {
  const CorpusCase& c = GetParam();
  // Stops each case at once when the sources are missing, and names the ImageMagick command the
  // helper chose.
  ASSERT_TRUE(ok) << "ImageMagick (" << imagetest::imageMagick() << ") could not make the source pictures";
  std::string output = c.output;
  // An output such as "BMP3:rgb24.bmp" is split at its first colon. The colon is at 4, so fileName
  // is "rgb24.bmp" (the file on disk) and prefix is "BMP3:", which goes back in front of the full
  // path on the command line. A name without a colon gives an empty prefix.
  const size_t colon = output.find(':');
  const std::string fileName = colon == std::string::npos ? output : output.substr(colon + 1);
  const std::string path = dir->file(fileName);
  const std::string prefix = colon == std::string::npos ? "" : output.substr(0, colon + 1);
  // The command line is ImageMagick, the quoted source path, the options unquoted so the shell
  // splits them, and the quoted prefix plus output path. A non-zero exit stops the case.
  ASSERT_EQ(0, imagetest::run(std::string(imagetest::imageMagick()) + " '" + dir->file(c.source) + "' " + c.options +
                              " '" + prefix + path + "'"));

  const Bytes file = imagetest::readFile(path);
  // Each (offset, byte) pair must match the written file. The size check comes first, so a short
  // file fails instead of being indexed past its end. For png_rgb16, byte 24 must be 16 and byte
  // 25 must be 2.
  for (const auto& [offset, value] : c.header) {
    ASSERT_LT(size_t(offset), file.size());
    ASSERT_EQ(value, file[offset]) << "ImageMagick wrote another kind of file: byte " << offset;
  }

  Bytes expected;
  // For 16-bit cases the loop keeps the bytes at positions 0, 2, 4 and so on. This shrinks the 8
  // bytes per pixel of imageMagickRGBA16 to the 4 that readRGBA gives. The comparison is exact, so
  // the reader must produce exactly those bytes, with no rounding.
  if (c.sixteenBit) {
    const Bytes wide = imagetest::imageMagickRGBA16(path, dir->file(fileName + ".raw"));
    for (size_t i = 0; i + 1 < wide.size(); i += 2) expected.push_back(wide[i]);  // strip to the high byte
  } else {
    // The .raw file beside the output is scratch space for the helper's reading.
    expected = imagetest::imageMagickRGBA(path, dir->file(fileName + ".raw"));
  }

  // Reader errors arrive as lang::Exception. Catching them turns a refusal into a failure of this
  // case that carries the reader's message, rather than an uncaught exception.
  try {
    io::FileInputStream in(path.c_str());
    img::ImageReader reader(&in, c.format);
    EXPECT_EQ(c.stored, reader.format().type());
    // Every file made here holds a single image, so it has one surface and one mip level.
    EXPECT_EQ(1, reader.surfaces());
    EXPECT_EQ(1, reader.mipLevels());
    const int w = reader.surfaceWidth(), h = reader.surfaceHeight();
    // Guards the comparison loop, which indexes expected by decoded offsets. A 13 x 7 picture
    // needs 364 bytes on both sides.
    ASSERT_EQ(expected.size(), size_t(w) * h * 4) << w << " x " << h;
    const Bytes decoded = imagetest::readRGBA(reader);
    int mismatches = 0;
    // Compares 4 bytes at a time and stops after five differing pixels, so a wholly wrong decode
    // gives five messages rather than one per pixel.
    for (size_t i = 0; i < decoded.size() && mismatches < 5; i += 4) {
      const bool same = std::equal(decoded.begin() + i, decoded.begin() + i + 4, expected.begin() + i);
      if (!same) {
        ++mismatches;
        // The byte offset becomes a pixel position: with w 13 and i 60, pixel 15 sits at (2, 1).
        // Channels are printed in hex, decoded first, then ImageMagick's.
        ADD_FAILURE() << "pixel (" << (i / 4) % w << ", " << (i / 4) / w << "): decoded " << std::hex << int(decoded[i])
                      << " " << int(decoded[i + 1]) << " " << int(decoded[i + 2]) << " " << int(decoded[i + 3])
                      << ", ImageMagick " << int(expected[i]) << " " << int(expected[i + 1]) << " "
                      << int(expected[i + 2]) << " " << int(expected[i + 3]);
      }
    }
    // Reading the only surface moves the reader's surface index from 0 to 1.
    EXPECT_EQ(1, reader.surfaceIndex());
  } catch (const lang::Exception& e) {
    FAIL() << imagetest::messageOf(e);
  }
}

// Names each instance after its case, giving for example
// Files/ImageReaderCorpusTest.DecodesLikeImageMagick/png_grey8. googletest needs these names to be
// unique and made of letters, digits and underscores, which every name in kCases is.
INSTANTIATE_TEST_SUITE_P(Files, ImageReaderCorpusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CorpusCase>& info) { return info.param.name; });

}  // namespace
