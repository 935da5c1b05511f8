#include "engine/Images.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/EngineState.h"
#include "engine/ErrorLog.h"
#include "engine/PageRenderer.h"
#include "engine/RecordingCanvas.h"
#include "engine/RunBlock.h"
#include "support/EngineLog.h"
#include "support/TestSystem.h"

using namespace engine;

namespace {

// A small red JPEG written with libjpeg.
void WriteJpeg(const std::string& path, int width, int height) {
  FILE* f = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(width * 3);
  for (int x = 0; x < width; ++x) row[3 * x] = 255;
  while (info.next_scanline < info.image_height) {
    unsigned char* rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

struct TestChart : ChartHolder {
  std::vector<Rect> drawn;
  void DrawChart(Canvas&, const Rect& r) override { drawn.push_back(r); }
  bool SaveChartAsMetafile(const std::string&) override { return true; }
};

class ImagesTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  testsupport::EngineLogCapture log;
  void SetUp() override {
    EngineStartUp();
    VlmDef() = TPVLMDEF();
  }
  void TearDown() override {
    EngineShutDown();
    SetChartHolder(nullptr);
  }
  bool Draw(const std::string& page, Canvas& canvas, int zoom = 10) {
    std::istringstream in(page);
    return DrawPage(PageKind::DAT, in, canvas, 254, 1.0, 1.0, zoom, false, 0, 0, 0);
  }
  std::string Log() { return log.Text(); }
};

}  // namespace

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
  EXPECT_EQ(s[0].args, (std::vector<int32_t>{100, 100, 300, 200, 16, 8}));
  EXPECT_EQ(s[0].mode, CopyMode::Copy);
  RecordingCanvas printer(true);
  Draw("IMAGE;100;100;300;200;" + dir / "logo.jpg" + ";1;", printer);
  auto p = printer.Calls("StretchBitmap");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].mode, CopyMode::And);
}

TEST_F(ImagesTest, MissingAndUnknownPicturesDrawNothing) {
  testsupport::WriteFile(dir / "a.gif", "GIF89a");
  RecordingCanvas canvas;
  Draw("IMAGE;0;0;1;1;" + dir / "none.jpg" + ";0;\r\nIMAGE;0;0;1;1;" + dir / "a.gif" +
           ";0;\r\nLINE;0;0;1;1;",
       canvas);
  EXPECT_TRUE(canvas.Calls("StretchBitmap").empty());
  EXPECT_EQ(canvas.Calls("LineTo").size(), 1u) << "the rest of the page is drawn";
}

TEST_F(ImagesTest, DamagedJpegStopsThePage) {
  testsupport::WriteFile(dir / "bad.JPG", std::string("\xFF\xD8\xFF\xE0 broken", 11));
  RecordingCanvas canvas;
  EXPECT_TRUE(Draw("IMAGE;0;0;1;1;" + dir / "bad.JPG" + ";0;\r\nLINE;0;0;1;1;\r\nE;", canvas));
  EXPECT_TRUE(canvas.Calls("LineTo").empty());
  std::string log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("ImageOut.(IMAGE):"), std::string::npos) << log;
}

TEST_F(ImagesTest, ChartsThroughTheHolder) {
  RecordingCanvas canvas;
  EXPECT_TRUE(Draw("CHART;c.wmf;100;100;200;150;\r\nLINE;0;0;1;1;\r\nE;", canvas));
  EXPECT_NE(Log().find("ImageOut.(CHART):"), std::string::npos) << "no chart in this program";
  auto chart = std::make_shared<TestChart>();
  SetChartHolder(chart);
  Draw("CHART;c.wmf;100;100;200;150;", canvas, 10);
  Draw("CHART;c.wmf;100;100;200;150;", canvas, 20);
  ASSERT_EQ(chart->drawn.size(), 2u);
  EXPECT_EQ(chart->drawn[0], (Rect{100, 100, 200, 150}));
  EXPECT_EQ(chart->drawn[1], (Rect{200, 200, 400, 300})) << "zoom scales the rectangle too";
}

TEST_F(ImagesTest, AndFilledRectangle) {
  RecordingCanvas canvas;
  Draw("FRECT;10;10;20;20;9;2;", canvas);
  auto s = canvas.Calls("StretchBitmap");
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].mode, CopyMode::And);
  EXPECT_EQ(s[0].args, (std::vector<int32_t>{10, 10, 20, 20, 1, 1}));
}
