// Loading images from files, the load services, and saving.
#include "tests/image/image_fixture.h"

namespace vexlor::testing {
namespace {

// Opaque black, colours, white and a grey that sits next to black.
const std::vector<std::uint32_t> kPicture = {
    0xFF000000, 0xFF102030, 0xFFFFFFFF, 0xFF00FF00, 0xFF010101,
    0xFFFF0000, 0xFF000000, 0xFF0000FF, 0xFF808080, 0xFFFF00FF,
    0xFF123456, 0xFFABCDEF, 0xFF000000, 0xFF7F7F7F, 0xFF000001,
};
// The 15 values of kPicture form a 5 x 3 picture stored row by row.
constexpr int kPictureWidth = 5, kPictureHeight = 3;

using ImageLoadTest = ImageTest;

TEST_F(ImageLoadTest, LosslessKindsLoadExactlyWithTheKeyRuleOfTheirKind) {
  struct Case {
    const char* name;
    bool keyed;  // opaque black becomes transparent black
  };
  // Only the BMP case expects keying. The mixed-case P.PnG shows that the kind is taken from the
  // extension regardless of case, both when saving and when loading.
  const Case cases[] = {{"p.bmp", true}, {"p.png", false}, {"p.tga", false}, {"P.PnG", false}};
  for (const Case& c : cases) {
    for (int flag : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + " flag " + std::to_string(flag));
      const std::string file = writePicture(c.name, kPictureWidth, kPictureHeight, kPicture);
      LoadImage(file.c_str(), 7, flag);
      ASSERT_EQ(errorCell, 0);
      ASSERT_EQ(ImageExist(7), 1);
      EXPECT_EQ(image::imageWidth(7), kPictureWidth);
      EXPECT_EQ(image::imageHeight(7), kPictureHeight);
      EXPECT_EQ(image::imageUScale(7), 1.0f);
      EXPECT_EQ(image::imageVScale(7), 1.0f);
      EXPECT_STREQ(image::imageFileName(7), file.c_str());
      // Flag 1 keeps one level. Otherwise the chain halves down to 1 x 1, and 5 x 3, 2 x 1, 1 x 1
      // gives three levels.
      EXPECT_EQ(image::imageTexture(7)->levelCount(), flag == 1 ? 1u : 3u);
      std::vector<std::uint32_t> expected = kPicture;
      // Only exact opaque black is keyed, so the near-black values 0xFF010101 and 0xFF000001 must
      // survive unchanged.
      if (c.keyed)
        for (auto& p : expected)
          if (p == 0xFF000000) p = 0;
      EXPECT_EQ(texels(7), expected);
    }
  }
}

TEST_F(ImageLoadTest, ColorKeySettingChoosesTheTransparentColour) {
  const std::string file = writePicture("k.bmp", kPictureWidth, kPictureHeight, kPicture);
  // Only the low byte of each argument counts, so 511 acts as 255 and the key becomes 0xFF00FF.
  // Entry 9 (magenta) turns transparent, while black at entry 0 stays opaque.
  SetImageColorKey(255 + 256, 0, 255);  // low bits only: magenta
  LoadImage(file.c_str(), 1, 1);
  const auto t = texels(1);
  EXPECT_EQ(t[0], 0xFF000000u);
  EXPECT_EQ(t[9], 0u);
  EXPECT_EQ(t[1], 0xFF102030u);
}

TEST_F(ImageLoadTest, DivideShrinksTheTextureButNotTheImage) {
  const std::string file = writePicture("d.bmp", 100, 60, std::vector<std::uint32_t>(6000, 0xFF336699));
  // A divide of 2 halves the texture to 50 x 30, but the image still reports 100 x 60 with a scale
  // of 1.
  LoadImage(file.c_str(), 1, 0, 2);
  EXPECT_EQ(image::imageWidth(1), 100);
  EXPECT_EQ(image::imageHeight(1), 60);
  EXPECT_EQ(image::imageUScale(1), 1.0f);
  EXPECT_EQ(level0(1).width, 50u);
  EXPECT_EQ(level0(1).height, 30u);
  EXPECT_EQ(texels(1)[0], 0xFF336699u);

  // A divisor larger than either side still leaves a texture of at least 1 x 1.
  LoadImage(file.c_str(), 1, 0, 16384);
  EXPECT_EQ(level0(1).width, 1u);
  EXPECT_EQ(level0(1).height, 1u);
  EXPECT_EQ(image::imageWidth(1), 100);

  // Flag 1 keeps the size it loaded at.
  LoadImage(file.c_str(), 1, 1, 4);
  // With flag 1 the reported size follows the divided texture, 100 / 4 = 25 by 60 / 4 = 15.
  EXPECT_EQ(image::imageWidth(1), 25);
  EXPECT_EQ(image::imageHeight(1), 15);
  EXPECT_EQ(level0(1).width, 25u);
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ImageLoadTest, TextureFlagTwoMakesACubeTexture) {
  const std::string file = writePicture("c.png", 8, 8, std::vector<std::uint32_t>(64, 0xFF204060));
  LoadImage(file.c_str(), 3, 2);
  ASSERT_EQ(errorCell, 0);
  gpu::Texture* t = image::imageTexture(3);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->isCube());
  // An 8 x 8 cube gets the full chain 8, 4, 2, 1, which is four levels.
  EXPECT_EQ(t->levelCount(), 4u);
  EXPECT_EQ(image::imageWidth(3), 8);
}

TEST_F(ImageLoadTest, BadFilesAndNumbersFailWithNothingLeft) {
  const std::string good = writePicture("g.png", 4, 4, std::vector<std::uint32_t>(16, 0xFF00FF00));
  std::string png;
  {
    FILE* f = std::fopen(good.c_str(), "rb");
    char buf[4096];
    // One read of up to 4096 bytes takes in the whole small PNG, which is then halved to make the
    // truncated file.
    png.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  // A BMP header claiming 100000 x 100000 pixels with no pixels behind it.
  std::string huge(54, '\0');
  huge[0] = 'B';
  huge[1] = 'M';
  huge[10] = 54;
  huge[14] = 40;
  const std::uint32_t side = 100000;
  std::memcpy(&huge[18], &side, 4);
  std::memcpy(&huge[22], &side, 4);
  huge[26] = 1;
  huge[28] = 32;

  // The files cover half a PNG, bytes that are no picture, an unknown extension, a header whose
  // size has no data behind it, and a path that does not exist.
  const std::string files[] = {
      writeBytes("truncated.png", png.substr(0, png.size() / 2)),
      writeBytes("corrupt.png", std::string(200, 'x')),
      writeBytes("notes.xyz", "just some text"),
      writeBytes("huge.bmp", huge),
      path("missing.png"),
  };
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    // Each pass first loads a good image into slot 5, so the checks below show that a failed load
    // also removes what the slot held.
    LoadImage(good.c_str(), 5, 1);
    ASSERT_EQ(ImageExist(5), 1);
    os::headless::clearMessageBoxLog();
    errorCell = 0;
    LoadImage(file.c_str(), 5, 1);
    EXPECT_EQ(errorCell, 506);
    EXPECT_EQ(ImageExist(5), 0);  // the earlier image went first
    // Each failure raises exactly one message box.
    EXPECT_EQ(messages(), std::vector<std::string>{"Runtime Error|Failed to load texture for image library"});
    EXPECT_EQ(image::loadInternalImage(file.c_str()), 0);
  }

  // Out-of-range numbers give 506 here, whereas GetImage reports 501 for the same numbers.
  for (int number : {0, -1, 22000001}) {
    errorCell = 0;
    LoadImage(good.c_str(), number, 1);
    EXPECT_EQ(errorCell, 506);  // the range check counts as a failed load
    EXPECT_EQ(image::imageExists(number), 0);
  }
  errorCell = 0;
  LoadImage(nullptr, 5);
  EXPECT_EQ(errorCell, 506);
}

TEST_F(ImageLoadTest, InternalImagesShareANegativeNumberPerFileName) {
  const std::string a = writePicture("a.png", 2, 2, std::vector<std::uint32_t>(4, 0xFF112233));
  const std::string b = writePicture("b.png", 2, 2, std::vector<std::uint32_t>(4, 0xFF445566));
  const int first = image::loadInternalImage(a.c_str());
  // Internal images count down from -1. Loading the same path again with the last five characters
  // upper-cased returns the same number, so the name match ignores case.
  EXPECT_EQ(first, -1);
  std::string upper = a;
  upper.replace(upper.size() - 5, 5, "A.PNG");
  EXPECT_EQ(image::loadInternalImage(upper.c_str()), -1);
  EXPECT_EQ(image::loadInternalImage(b.c_str()), -2);
  image::removeImage(-1);
  EXPECT_EQ(image::loadInternalImage(b.c_str()), -2);
  // With -2 still taken, -1 is the highest free negative number, so the reload gets it back.
  EXPECT_EQ(image::loadInternalImage(a.c_str()), -1);  // the highest free number again
  EXPECT_EQ(texels(-1)[0], 0xFF112233u);
  EXPECT_EQ(errorCell, 0);

  // Loads for other modules raise nothing.
  EXPECT_FALSE(image::loadImageForModule(path("none.png").c_str(), 9));
  EXPECT_TRUE(image::loadImageForModule(b.c_str(), 9));
  EXPECT_EQ(errorCell, 0);
}

TEST_F(ImageLoadTest, SavedImagesLoadBackUnchanged) {
  // No opaque black, so the key rule does not enter into it.
  std::vector<std::uint32_t> picture = kPicture;
  // Opaque black is replaced so that keying on the BMP and DIB round trips cannot change any
  // texel.
  for (auto& p : picture)
    if (p == 0xFF000000) p = 0xFF203040;
  LoadImage(writePicture("src.png", kPictureWidth, kPictureHeight, picture).c_str(), 1, 1);
  for (const char* name : {"out.bmp", "out.png", "out.dib", "out.dds", "OUT.PNG"}) {
    SCOPED_TRACE(name);
    errorCell = 0;
    SaveImage(path(name).c_str(), 1);
    ASSERT_EQ(errorCell, 0);
    LoadImage(path(name).c_str(), 2, 1);
    ASSERT_EQ(errorCell, 0);
    EXPECT_EQ(image::imageWidth(2), kPictureWidth);
    EXPECT_EQ(texels(2), picture);
  }
}

TEST_F(ImageLoadTest, SaveKindFollowsTheNameAndCompression) {
  LoadImage(writePicture("src.png", 8, 8, std::vector<std::uint32_t>(64, 0xFF406080)).c_str(), 1, 1);
  struct Case {
    const char* name;
    int compression;
    imf::FileKind kind;
    imf::PixelFormat format;
  };
  // DDS compression 3 and 1 pick DXT3 and DXT1, while 0 and 9 fall back to plain A8R8G8B8. A .gif
  // name is written as BMP. Unknown marks the cases whose format is not checked.
  const Case cases[] = {
      {"c3.dds", 3, imf::FileKind::Dds, imf::PixelFormat::Dxt3},
      {"c1.DDS", 1, imf::FileKind::Dds, imf::PixelFormat::Dxt1},
      {"c0.dds", 0, imf::FileKind::Dds, imf::PixelFormat::A8R8G8B8},
      {"c9.dds", 9, imf::FileKind::Dds, imf::PixelFormat::A8R8G8B8},
      {"x.gif", 0, imf::FileKind::Bmp, imf::PixelFormat::Unknown},
      {"x.jpg", 0, imf::FileKind::Jpeg, imf::PixelFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveImage(path(c.name).c_str(), 1, c.compression);
    ASSERT_EQ(errorCell, 0);
    imf::ImageInfo info;
    std::string error;
    ASSERT_TRUE(imf::readInfoFile(path(c.name), info, error)) << error;
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.width, 8u);
    if (c.format != imf::PixelFormat::Unknown) {
      EXPECT_EQ(info.format, c.format);
    }
  }

  // Number 0 gives 501, and number 4, never loaded, then overwrites it with 502.
  SaveImage(path("e.png").c_str(), 0);
  EXPECT_EQ(errorCell, 501);
  SaveImage(path("e.png").c_str(), 4);
  EXPECT_EQ(errorCell, 502);
  errorCell = 0;
  // A folder that does not exist makes the save fail with 500.
  SaveImage(path("no/such/folder/e.png").c_str(), 1);
  EXPECT_EQ(errorCell, 500);
}

TEST_F(ImageLoadTest, IconsLoadFromImageFiles) {
  const std::uintptr_t icon =
      LoadIcon(writePicture("i.png", 48, 48, std::vector<std::uint32_t>(48 * 48, 0xFFFF8000)).c_str());
  // A 48 x 48 picture gives a non-zero handle, and a missing file gives 0.
  EXPECT_NE(icon, 0u);
  FreeIcon(icon);
  EXPECT_EQ(LoadIcon(path("none.ico").c_str()), 0u);
}

}  // namespace
}  // namespace vexlor::testing
