/*
 * Tests pictures on pages: JPEG decoding (RGB and CMYK, truncated, oversized, decoded small), DIB
 * and device bitmap decoding with cropping, Windows metafiles played into an IMAGE box, and charts
 * drawn through the process's chart holder. Helpers write JPEGs with libjpeg and build metafiles
 * record by record; pages go through ImagesTest::Draw into a RecordingCanvas, and the engine log
 * captured by the fixture is checked. A damaged picture stops the page with one log line, while a
 * missing or unknown one draws nothing and the page goes on. TearDown clears the chart holder
 * because it lives in the process context.
 */
#include "engine/EngineContext.h"
#include "engine/Images.h"
#include "support/ProcessEngine.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <filesystem>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/Dib.h"
#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "support/EngineFixture.h"
#include "support/EngineLog.h"
#include "support/TestSystem.h"

using namespace engine;

namespace {

// A JPEG of equal rows written with libjpeg: RGB (3 components) or CMYK (4, with or without
// Adobe's marker).
void WriteJpegRows(const std::string& path, int width, int height,
                   const std::vector<unsigned char>& row, bool adobe = false) {
  // A row of 4 bytes per pixel means CMYK, otherwise 3-byte RGB; a 16-pixel CMYK row is 64 bytes.
  const bool cmyk = row.size() == static_cast<size_t>(width) * 4;
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = width;
  info.image_height = height;
  info.input_components = cmyk ? 4 : 3;
  info.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  // libjpeg picks its defaults from in_color_space, so that field must be set before this call.
  jpeg_set_defaults(&info);
  if (cmyk) {
    // Setting CMYK turns the Adobe marker on in libjpeg, so the assignment after it decides
    // whether the marker is written.
    jpeg_set_colorspace(&info, JCS_CMYK);
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
  }
  jpeg_start_compress(&info, TRUE);
  // Every scanline is the same row; each write moves next_scanline on by one.
  while (info.next_scanline < info.image_height) {
    // libjpeg takes non-const rows but only reads them here.
    unsigned char* rows[1] = {const_cast<unsigned char*>(row.data())};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// A small red JPEG.
void WriteJpeg(const std::string& path, int width, int height) {
  std::vector<unsigned char> row(width * 3);
  // The row starts zeroed and only the first byte of each pixel is set, giving (255, 0, 0).
  for (int x = 0; x < width; ++x) row[3 * x] = 255;
  WriteJpegRows(path, width, height, row);
}

// A red CMYK JPEG: with Adobe's marker the inks are stored inverted, as print logos have them.
void WriteCmykJpeg(const std::string& path, bool adobe) {
  // Red: no cyan, full magenta and yellow, no black.
  const unsigned char ink[4] = {0, 255, 255, 0};
  std::vector<unsigned char> row(16 * 4);
  for (int x = 0; x < 16; ++x) {
    // With the marker, each stored byte is 255 minus the ink, so red {0, 255, 255, 0} is stored as
    // {255, 0, 0, 255}.
    for (int i = 0; i < 4; ++i) row[4 * x + i] = adobe ? 255 - ink[i] : ink[i];
  }
  WriteJpegRows(path, 16, 16, row, adobe);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records every rectangle it is asked to draw; saving reports success without writing anything.
struct TestChart : ChartHolder {
  std::vector<Rect> drawn;
  void DrawChart(Canvas&, const Rect& r) override { drawn.push_back(r); }
  bool SaveChartAsMetafile(const std::string&) override { return true; }
};

class ImagesTest : public testsupport::EngineFixture {
 protected:
  testsupport::TempDir dir;
  testsupport::EngineLogCapture log;
  void TearDown() override {
    EngineFixture::TearDown();
    // Cleared after the fixture's own teardown, so a chart set by one test does not reach the
    // next.
    ProcessContext().chartHolder = (nullptr);
  }
  // Returns true when the page stopped before its end record and false when it reached it; zoom 10
  // draws at full size, and 20 doubles coordinates.
  static bool Draw(const std::string& page, Canvas& canvas, int zoom = 10) {
    return DrawPageText(page, canvas, 1.0, zoom);
  }
  std::string Log() { return log.Text(); }
};

}  // namespace

TEST_F(ImagesTest, CmykLogosComeOutInTheirColours) {
  for (bool adobe : {true, false}) {
    WriteCmykJpeg(dir / "cmyk.jpg", adobe);
    std::optional<Bitmap> b = DecodeJpeg(dir / "cmyk.jpg", JpegMode::Accurate);
    ASSERT_TRUE(b);
    // The pixel at row 8, column 8 lies in the middle of the 16 × 16 picture; decoded pixels hold
    // red in bits 16 to 23.
    const uint32_t p = b->pixels[8 * 16 + 8];
    EXPECT_GT((p >> 16) & 0xFF, 230u) << "red, Adobe marker " << adobe;
    EXPECT_LT((p >> 8) & 0xFF, 25u);
    EXPECT_LT(p & 0xFF, 25u);
  }
}

TEST_F(ImagesTest, TruncatedAndBombPicturesStopThePageWithOneLine) {
  WriteJpeg(dir / "whole.jpg", 64, 64);
  const std::string whole = ReadAll(dir / "whole.jpg");
  // Only the first half of a valid JPEG is written, so decoding runs out of data.
  testsupport::WriteFile(dir / "cut.jpg", whole.substr(0, whole.size() / 2));
  RecordingCanvas canvas;
  Draw("IMAGE;100;100;300;300;" + dir / "cut.jpg" + ";0;\r\nLINE;0;0;1;1;\r\nE;", canvas);
  EXPECT_NE(Log().find("ImageOut.(IMAGE):JPEG: Premature end of JPEG file"), std::string::npos)
      << Log();
  // A picture that failed partway is not drawn at all.
  EXPECT_TRUE(canvas.Calls("StretchBitmap").empty()) << "no grey block";
  EXPECT_TRUE(canvas.Calls("LineTo").empty()) << "the page stops";

  // 1.7 KB that claim 20000 x 20000 pixels: the frame header is rewritten.
  std::string bomb = whole;
  // Finds the baseline frame header the libjpeg defaults write.
  const size_t sof = bomb.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Height is at sof+5..6 and width at sof+7..8, big-endian; 0x4E20 is 20000.
  bomb[sof + 5] = bomb[sof + 7] = '\x4E';
  bomb[sof + 6] = bomb[sof + 8] = '\x20';
  testsupport::WriteFile(dir / "bomb.jpg", bomb);
  EXPECT_THROW(DecodeJpeg(dir / "bomb.jpg", JpegMode::Fast), std::runtime_error)
      << "400 megapixels are refused before anything is allocated";
  try {
    DecodeJpeg(dir / "bomb.jpg", JpegMode::Fast);
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("20000x20000 pixels is too large"), std::string::npos)
        << e.what();
  }
  try {
    // With a 200 × 200 target, decoding at 1/8 needs 2500 × 2500, which passes the size check, so
    // the failure comes from the missing rows instead.
    DecodeJpeg(dir / "bomb.jpg", JpegMode::Fast, 200, 200);
    ADD_FAILURE() << "the data ends long before 20000 rows";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("premature end of data segment"), std::string::npos)
        << "decoded at 1/8, 2500 x 2500, up to where its data ends: " << e.what();
  }
  // Drawn small, a large picture is decoded small.
  WriteJpeg(dir / "large.jpg", 1600, 800);
  // 1600 × 800 divided by 8 is 200 × 100: the aspect ratio is kept, and the height is not cut to
  // 90.
  std::optional<Bitmap> b = DecodeJpeg(dir / "large.jpg", JpegMode::Fast, 200, 90);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 200);
  EXPECT_EQ(b->height, 100);
}

TEST_F(ImagesTest, JpegOnScreenAndPrinter) {
  WriteJpeg(dir / "logo.jpg", 16, 8);
  std::optional<Bitmap> b = DecodeJpeg(dir / "logo.jpg", JpegMode::Accurate);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->width, 16);
  EXPECT_EQ(b->height, 8);
  EXPECT_GT((b->pixels[0] >> 16) & 0xFF, 240u) << "red";
  EXPECT_LT(b->pixels[0] & 0xFF, 16u);

  RecordingCanvas screen;
  Draw("IMAGE;100;100;300;200;" + dir / "logo.jpg" + ";0;\r\nLINE;0;0;1;1;", screen);
  auto s = screen.Calls("StretchBitmap");
  ASSERT_EQ(s.size(), 1u) << "lower-case .jpg is a JPEG";
  // The box's four numbers as written in the record, followed by the bitmap's own 16 × 8.
  EXPECT_EQ(s[0].args, (std::vector<int32_t>{100, 100, 300, 200, 16, 8}));
  EXPECT_EQ(s[0].mode, CopyMode::Copy);
  RecordingCanvas printer(true);
  Draw("IMAGE;100;100;300;200;" + dir / "logo.jpg" + ";1;", printer);
  auto p = printer.Calls("StretchBitmap");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].mode, CopyMode::And);
}

TEST_F(ImagesTest, MissingAndUnknownPicturesDrawNothing) {
  // A file with only a GIF signature is a picture kind that is not drawn.
  testsupport::WriteFile(dir / "a.gif", "GIF89a");
  RecordingCanvas canvas;
  Draw("IMAGE;0;0;1;1;" + dir / "none.jpg" + ";0;\r\nIMAGE;0;0;1;1;" + dir / "a.gif" +
           ";0;\r\nLINE;0;0;1;1;",
       canvas);
  EXPECT_TRUE(canvas.Calls("StretchBitmap").empty());
  EXPECT_EQ(canvas.Calls("LineTo").size(), 1u) << "the rest of the page is drawn";
}

TEST_F(ImagesTest, DamagedJpegStopsThePage) {
  // Eleven bytes: the JPEG start markers followed by text; an upper-case .JPG is still read as a
  // JPEG.
  testsupport::WriteFile(dir / "bad.JPG", std::string("\xFF\xD8\xFF\xE0 broken", 11));
  RecordingCanvas canvas;
  EXPECT_TRUE(Draw("IMAGE;0;0;1;1;" + dir / "bad.JPG" + ";0;\r\nLINE;0;0;1;1;\r\nE;", canvas));
  EXPECT_TRUE(canvas.Calls("LineTo").empty());
  std::string log = Log();
  // The failure is logged exactly once.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("ImageOut.(IMAGE):"), std::string::npos) << log;
}

TEST_F(ImagesTest, ChartsThroughTheHolder) {
  RecordingCanvas canvas;
  // With no chart holder, the CHART record is logged and stops the page.
  EXPECT_TRUE(Draw("CHART;c.wmf;100;100;200;150;\r\nLINE;0;0;1;1;\r\nE;", canvas));
  EXPECT_NE(Log().find("ImageOut.(CHART):"), std::string::npos) << "no chart in this program";
  auto chart = std::make_shared<TestChart>();
  ProcessContext().chartHolder = (chart);
  Draw("CHART;c.wmf;100;100;200;150;", canvas, 10);
  // The same record at zoom 20 gives a rectangle twice the size of the one drawn at zoom 10.
  Draw("CHART;c.wmf;100;100;200;150;", canvas, 20);
  ASSERT_EQ(chart->drawn.size(), 2u);
  EXPECT_EQ(chart->drawn[0], (Rect{100, 100, 200, 150}));
  EXPECT_EQ(chart->drawn[1], (Rect{200, 200, 400, 300})) << "zoom scales the rectangle too";
}

TEST_F(ImagesTest, AndFilledRectangle) {
  RecordingCanvas canvas;
  // A filled rectangle is drawn as one 1 × 1 bitmap stretched over the box with the And mode.
  Draw("FRECT;10;10;20;20;9;2;", canvas);
  auto s = canvas.Calls("StretchBitmap");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].mode, CopyMode::And);
  EXPECT_EQ(s[0].args, (std::vector<int32_t>{10, 10, 20, 20, 1, 1}));
}

namespace {

// A Windows metafile built record by record: the standard 9-word header, then records.
class WmfBuilder {
 public:
  WmfBuilder& Record(uint16_t function, std::vector<int16_t> params) {
    // The size counts 16-bit words: two for this field, one for the function and one per
    // parameter, so {100, 100} gives 5.
    Put32(3 + static_cast<uint32_t>(params.size()));
    Put16(function);
    for (int16_t p : params) Put16(static_cast<uint16_t>(p));
    return *this;
  }
  // Records are kept apart from the headers, so Bytes can be called again, with or without the
  // placeable header.
  std::string Bytes(bool placeable, int16_t right = 0, int16_t bottom = 0) const {
    std::string out;
    auto put16 = [&out](uint16_t v) { out += char(v & 0xFF), out += char(v >> 8); };
    if (placeable) {
      for (uint16_t v : std::initializer_list<uint16_t>{0xCDD7, 0x9AC6, 0, 0, 0, uint16_t(right),
                                                        uint16_t(bottom), 1440, 0, 0, 0}) {
        put16(v);
      }
    }
    for (uint16_t v : std::initializer_list<uint16_t>{1, 9, 0x300, 0, 0, 4, 0, 0, 0}) put16(v);
    std::string body = records_;
    body += std::string("\x03\x00\x00\x00\x00\x00", 6);  // EOF
    return out + body;
  }

 private:
  // Little-endian: the low byte comes first.
  void Put16(uint16_t v) { records_ += char(v & 0xFF), records_ += char(v >> 8); }
  void Put32(uint32_t v) { Put16(v & 0xFFFF), Put16(v >> 16); }
  std::string records_;
};

}  // namespace

TEST_F(ImagesTest, AHugeOrFalseMetafileIsRefusedBeforeItIsRead) {
  // A sparse file: gigabytes on paper, nothing on disk; its size alone refuses it.
  WmfBuilder wmf;
  testsupport::WriteFile(dir / "huge.wmf", wmf.Bytes(false));
  // 3 << 30 is 3221225472 bytes, far over the 16777216-byte limit.
  std::filesystem::resize_file(dir / "huge.wmf", std::uintmax_t(3) << 30);
  // Long enough to hold a header, but it does not start like a metafile.
  testsupport::WriteFile(dir / "text.wmf", "this is no picture, but long enough for a header");
  RecordingCanvas canvas;
  Draw("IMAGE;100;100;300;200;" + dir / "huge.wmf" + ";0;\r\nE;", canvas);
  EXPECT_NE(Log().find("is larger than 16777216 bytes"), std::string::npos) << Log();
  Draw("IMAGE;100;100;300;200;" + dir / "text.wmf" + ";0;\r\nE;", canvas);
  EXPECT_NE(Log().find("not a metafile"), std::string::npos) << Log();
}

// The records real logos use: embedded bitmaps, rounded boxes, arcs, pies, chords, polygons
// with several parts and aligned text.
TEST(Dib, RowsPalettesAndRefusals) {
  auto header = [](int32_t w, int32_t h, uint16_t bits, uint32_t colours) {
    std::string b(40, '\0');
    // Writes n bytes little-endian into the 40-byte BITMAPINFOHEADER: size, width, height, planes,
    // bit count and colours used.
    auto put = [&b](size_t at, uint32_t v, int n) {
      for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(0, 40, 4), put(4, static_cast<uint32_t>(w), 4), put(8, static_cast<uint32_t>(h), 4);
    put(12, 1, 2), put(14, bits, 2), put(32, colours, 4);
    return b;
  };
  // 24 bits, two rows bottom-up: the first row in the file is the lower one.
  std::string rgb = header(1, 2, 24, 0) + std::string("\x00\x00\xFF\x00", 4) +  // red, lower
                    std::string("\xFF\x00\x00\x00", 4);                         // blue, upper
  std::optional<Bitmap> b = DecodeDib(rgb);
  ASSERT_TRUE(b);
  // Decoded pixels run top-down with alpha 0xFF, so pixel 0 is the upper, blue row.
  EXPECT_EQ(b->pixels[0], 0xFF0000FFu) << "blue on top";
  EXPECT_EQ(b->pixels[1], 0xFFFF0000u);
  // 1 bit with a two-colour table: 10000000 = white, then black.
  std::string mono = header(2, 1, 1, 2) + std::string("\x00\x00\x00\x00\xFF\xFF\xFF\x00", 8) +
                     std::string("\x80\x00\x00\x00", 4);
  b = DecodeDib(mono);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->pixels[0], 0xFFFFFFFFu);
  EXPECT_EQ(b->pixels[1], 0xFF000000u);
  // One byte short of the last row.
  EXPECT_FALSE(DecodeDib(rgb.substr(0, rgb.size() - 1))) << "rows past the bytes";
  // 30000 × 30000 is 900 million pixels; the header alone is refused.
  EXPECT_FALSE(DecodeDib(header(30000, 30000, 24, 0))) << "900 megapixels";
  EXPECT_FALSE(DecodeDib(header(1, 1, 16, 0))) << "16 bits are not read";
}

TEST(Dib, DeviceBitmapsAndSourceParts) {
  // 1 bit: 1 white, 0 black; rows of the header's byte width, top-down.
  const std::string mono = std::string("\0\0\x03\0\x02\0\x02\0\x01\x01", 10) +
                           std::string("\xA0\0\x40\0", 4);  // 101, 010
  std::optional<Bitmap> b = DecodeDdb(mono);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->width, 3);
  ASSERT_EQ(b->height, 2);
  const std::vector<uint32_t> expected = {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu,
                                          0xFF000000u, 0xFFFFFFFFu, 0xFF000000u};
  EXPECT_EQ(b->pixels, expected);
  // Thirteen bytes end inside the second row.
  EXPECT_FALSE(DecodeDdb(mono.substr(0, 13))) << "rows past the bytes";
  std::string eight = mono;
  eight[9] = 8;
  EXPECT_FALSE(DecodeDdb(eight)) << "8 bits need the device's palette";

  // Crops are kept inside the bitmap: (1, 1) with size 5 × 5 on 3 × 2 leaves 2 × 1, starting at
  // row 010's middle 1, which is white; an empty or outside rectangle gives the whole bitmap.
  const struct {
    int32_t x, y, w, h;
    int32_t width, height;
    uint32_t first;
  } cases[] = {
      {1, 0, 1, 1, 1, 1, 0xFF000000u},    // one pixel
      {1, 1, 5, 5, 2, 1, 0xFFFFFFFFu},    // kept inside the bitmap
      {0, 0, 0, 0, 3, 2, 0xFFFFFFFFu},    // no area: the whole
      {-4, -4, 2, 2, 3, 2, 0xFFFFFFFFu},  // outside: the whole
  };
  for (const auto& c : cases) {
    const Bitmap part = CropBitmap(*b, c.x, c.y, c.w, c.h);
    EXPECT_EQ(part.width, c.width) << c.x << "," << c.y;
    EXPECT_EQ(part.height, c.height) << c.x << "," << c.y;
    EXPECT_EQ(part.pixels.size(), static_cast<size_t>(c.width) * c.height);
    EXPECT_EQ(part.pixels.at(0), c.first) << c.x << "," << c.y;
  }
}

TEST_F(ImagesTest, MetafileLogoRecords) {
  // A 2 x 1 DIB of 24 bits: a red and a blue pixel (rows padded to 4 bytes, bottom-up).
  std::vector<int16_t> dib = {40, 0, 2, 0, 1, 0, 1, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // Bytes 00 00 FF | FF 00 00 | pad 00 00: red, then blue.
  for (int16_t w : std::initializer_list<int16_t>{0, -1, 0, 0}) dib.push_back(w);
  WmfBuilder wmf;
  std::vector<int16_t> stretch = {0x0020, 0x00CC, 0, 1, 2, 0, 0, 50, 100, 0, 0};
  stretch.insert(stretch.end(), dib.begin(), dib.end());
  // A 100 × 100 window in a 1000 × 1000 box gives 10 box units per logical unit.
  wmf.Record(0x020C, {100, 100})                         // SetWindowExt
      .Record(0x0F43, stretch)                           // StretchDIB
      .Record(0x061C, {10, 10, 90, 90, 60, 60})          // RoundRect
      .Record(0x0817, {50, 0, 50, 100, 100, 100, 0, 0})  // Arc: right to left, upper half
      .Record(0x081A, {0, 50, 50, 100, 100, 100, 0, 0})  // Pie: a quarter
      .Record(0x0830, {100, 50, 0, 50, 100, 100, 0, 0})  // Chord: left half
      .Record(0x0538, {2, 3, 3, 0, 0, 10, 0, 0, 10, 50, 50, 60, 50, 50, 60})  // PolyPolygon
      .Record(0x012E, {6})                              // SetTextAlign: centre
      .Record(0x0521, {2, 0x4241, 30, 40})              // TextOut "AB" at (40,30)
      .Record(0x0B23, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // StretchBlt: not drawn
  testsupport::WriteFile(dir / "logo.wmf", wmf.Bytes(false));
  RecordingCanvas canvas;
  Draw("IMAGE;0;0;1000;1000;" + dir / "logo.wmf" + ";0;\r\nE;", canvas);
  auto bitmaps = canvas.Calls("StretchBitmap");
  ASSERT_EQ(bitmaps.size(), 1u) << Log();
  EXPECT_EQ(bitmaps[0].args[0], 0);
  EXPECT_EQ(bitmaps[0].args[2], 1000) << "100 logical units wide: the whole box";
  EXPECT_EQ(bitmaps[0].args[3], 500);
  EXPECT_EQ(canvas.Calls("RoundRect").size(), 1u);
  auto arcs = canvas.Calls("Polyline");
  ASSERT_EQ(arcs.size(), 1u);
  const auto& arc = arcs[0].args;
  // The arc is drawn as a polyline; its end points and its highest point together show the
  // direction it was drawn in.
  EXPECT_EQ(arc[0], 1000) << "from the right";
  EXPECT_EQ(arc[arc.size() - 2], 0) << "to the left";
  int32_t top = 1000;
  for (size_t i = 1; i < arc.size(); i += 2) top = std::min(top, arc[i]);
  EXPECT_EQ(top, 0) << "through the top: counter-clockwise";
  EXPECT_EQ(canvas.Calls("Polygon").size(), 4u) << "pie, chord and the two parts";
  auto text = canvas.Calls("TextOut");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].args[0], 400 - 10) << "centred on x: half of two 10-unit characters";
  // StretchBlt is listed in the log as a kind that was not drawn.
  EXPECT_NE(Log().find("records not drawn: 0x0B23"), std::string::npos) << Log();
}

TEST_F(ImagesTest, MetafileIsPlayedIntoTheBox) {
  // Window 0..100 x 0..50 stretched into the box 100,100 - 300,200 (scale 2 both ways).
  WmfBuilder wmf;
  // A 100 × 50 window in the 200 × 100 box scales by 2: MoveTo (0, 10) goes to (100, 120) and
  // LineTo (100, 10) to (300, 120).
  wmf.Record(0x020B, {0, 0})                      // SetWindowOrg y, x
      .Record(0x020C, {50, 100})                  // SetWindowExt y, x
      .Record(0x02FA, {0, 1, 0, 0x00FF, 0})       // CreatePen solid, red
      .Record(0x012D, {0})                        // SelectObject 0
      .Record(0x0214, {10, 0})                    // MoveTo (0,10)
      .Record(0x0213, {10, 100})                  // LineTo (100,10)
      .Record(0x041B, {40, 90, 20, 10})           // Rectangle b,r,t,l
      .Record(0x0325, {3, 0, 0, 50, 25, 100, 0})  // Polyline
      .Record(0x0521, {2, 0x4241, 30, 40})        // TextOut "AB" at (40,30)
      .Record(0x7777, {1, 2, 3});                 // unknown: skipped
  testsupport::WriteFile(dir / "pic.wmf", wmf.Bytes(false));
  RecordingCanvas canvas;
  EXPECT_FALSE(
      Draw("IMAGE;100;100;300;200;" + dir / "pic.wmf" + ";0;\r\nLINE;0;0;1;1;\r\nE;", canvas))
      << "the page reaches its end record";
  EXPECT_NE(Log().find("ImageOut.(IMAGE):metafile " + dir / "pic.wmf" +
                       ": records not drawn: 0x7777\r\n"),
            std::string::npos)
      << "once per picture, the kinds it did not draw: " << Log();
  auto lines = canvas.Calls("LineTo");
  ASSERT_EQ(lines.size(), 2u) << "the metafile's line and the page's own";
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{100, 120, 300, 120}));
  // The pen's red comes out as 0x0000FF, with red in the low byte of the canvas colour.
  EXPECT_EQ(lines[0].pen.colour, 0x0000FF);
  auto rect = canvas.Calls("Rectangle");
  ASSERT_EQ(rect.size(), 1u);
  // Left 10, top 20, right 90, bottom 40 doubled and moved by 100: 120, 140, 280, 180.
  EXPECT_EQ(rect[0].args, (std::vector<int32_t>{120, 140, 280, 180}));
  auto poly = canvas.Calls("Polyline");
  ASSERT_EQ(poly.size(), 1u);
  // (0, 0), (50, 25), (100, 0) become (100, 100), (200, 150), (300, 100).
  EXPECT_EQ(poly[0].args, (std::vector<int32_t>{100, 100, 200, 150, 300, 100}));
  auto text = canvas.Calls("TextOut");
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].text, "AB");
  // (40, 30) doubled and moved by 100 gives (180, 160).
  EXPECT_EQ(text[0].args[0], 180);
  EXPECT_EQ(text[0].args[1], 160);
}

TEST_F(ImagesTest, PlaceableMetafileAndBrokenOnes) {
  // Without window records the placeable header's box (0..10 x 0..10) is the window.
  WmfBuilder wmf;
  // With no window records, the placeable header's 10 × 10 box is the window; in a 100 × 50 box,
  // (10, 10) goes to (100, 50).
  wmf.Record(0x0214, {0, 0}).Record(0x0213, {10, 10});
  testsupport::WriteFile(dir / "a.WMF", wmf.Bytes(true, 10, 10));
  RecordingCanvas canvas;
  Draw("IMAGE;0;0;100;50;" + dir / "a.WMF" + ";0;", canvas);
  auto lines = canvas.Calls("LineTo");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].args, (std::vector<int32_t>{0, 0, 100, 50}));

  // A record that claims to run past the end stops playing; text that is not a metafile
  // stops the page like a damaged picture.
  std::string truncated = wmf.Bytes(false);
  // Byte 18 is just past the 18-byte header, so the first record's size becomes 255 words, past
  // the end of the file.
  truncated.replace(18, 4, std::string("\xFF\x00\x00\x00", 4));
  testsupport::WriteFile(dir / "t.wmf", truncated);
  testsupport::WriteFile(dir / "x.wmf", "plain text, not a picture");
  RecordingCanvas other;
  EXPECT_TRUE(Draw("IMAGE;0;0;1;1;" + dir / "t.wmf" + ";0;\r\nLINE;0;0;1;1;\r\nIMAGE;0;0;1;1;" +
                       dir / "x.wmf" + ";0;\r\nLINE;0;0;1;1;\r\nE;",
                   other));
  // The broken t.wmf stops only its own playback and the page goes on; x.wmf stops the page, so
  // its following line is never drawn.
  EXPECT_EQ(other.Calls("LineTo").size(), 1u) << "only the line before the bad picture";
  EXPECT_NE(Log().find("ImageOut.(IMAGE):"), std::string::npos) << Log();
}

namespace {

// A one-bar chart: the bar fills the left half of its rectangle, on screen and in its metafile.
struct BarChart : ChartHolder {
  void DrawChart(Canvas& canvas, const Rect& r) override {
    canvas.Rectangle({r.left, r.top, r.left + (r.right - r.left) / 2, r.bottom});
  }
  bool SaveChartAsMetafile(const std::string& path) override {
    WmfBuilder wmf;
    // The saved metafile draws the same bar: window 100 × 100, rectangle from 0 to 50 wide and 0
    // to 100 high.
    wmf.Record(0x020C, {100, 100}).Record(0x041B, {100, 50, 0, 0});
    testsupport::WriteFile(path, wmf.Bytes(false));
    return true;
  }
};

}  // namespace

TEST_F(ImagesTest, SavedChartDrawsAsItsChartRecord) {
  ProcessContext().chartHolder = (std::make_shared<BarChart>());
  RecordingCanvas direct;
  EXPECT_FALSE(Draw("CHART;c.wmf;100;100;300;200;\r\nE;", direct));
  // The saved chart is then drawn as an ordinary IMAGE in the same box.
  ASSERT_TRUE(ProcessContext().chartHolder->SaveChartAsMetafile(dir / "p_CHART.WMF"));
  RecordingCanvas saved;
  EXPECT_FALSE(Draw("IMAGE;100;100;300;200;" + dir / "p_CHART.WMF" + ";0;\r\nE;", saved));
  auto a = direct.Calls("Rectangle"), b = saved.Calls("Rectangle");
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // The left half of the 100..300 box ends at 200.
  EXPECT_EQ(a[0].args, (std::vector<int32_t>{100, 100, 200, 200}));
  EXPECT_EQ(b[0].args, a[0].args)
      << "a print file saved with its chart as a metafile looks the same";
  // Neither path writes a log line.
  EXPECT_EQ(Log(), "");
}
