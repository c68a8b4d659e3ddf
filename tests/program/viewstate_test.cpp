// The fit of an image into the preview and the two point mappings between image and preview, and
// the state the program starts with.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "view/view.h"

namespace {

struct FitCase {
  int32_t imageWidth, imageHeight, clientWidth, clientHeight;
  int32_t viewWidth, viewHeight;
};

TEST(ViewState, FitImageToViewKeepsTheAspectAndFitsTheClientArea) {
  const FitCase cases[] = {
      {4000, 3000, 240, 150, 200, 150},
      {1920, 1080, 240, 150, 240, 135},
      {3000, 4000, 240, 150, 112, 150},
      {22, 15, 240, 150, 219, 150},    // ratio applied after forming it: one short of 220
      {300, 200, 240, 160, 240, 160},  // equal ratios take the height-fixed branch,
      {490, 100, 245, 50, 245, 50},    // where the width-fixed one would give 245 x 49
      {1, 10000, 240, 150, 0, 150},    // too thin to draw
      {0, 100, 240, 150, 0, 0},
      {100, 0, 240, 150, 0, 0},
      {100, 100, 0, 150, 0, 0},
      {100, 100, 240, 0, 0, 0},
      {100, 100, 0, 0, 0, 0},
  };
  for (const FitCase& c : cases) {
    viewState.viewWidth = -7;
    viewState.viewHeight = -7;
    FitImageToView(c.imageWidth, c.imageHeight, c.clientWidth, c.clientHeight);
    EXPECT_EQ(viewState.viewWidth, c.viewWidth)
        << c.imageWidth << "x" << c.imageHeight << " in " << c.clientWidth << "x" << c.clientHeight;
    EXPECT_EQ(viewState.viewHeight, c.viewHeight)
        << c.imageWidth << "x" << c.imageHeight << " in " << c.clientWidth << "x" << c.clientHeight;
  }
}

struct ImageToViewCase {
  int32_t viewWidth, viewHeight, imageWidth, imageHeight, x, y;
  bool mapped;
  int32_t outX, outY;  // the untouched sentinels when not mapped
};

TEST(ViewState, ImageToViewMapsInclusiveBoundsAndLeavesOutputsOnFailure) {
  const int32_t s = -77;
  const ImageToViewCase cases[] = {
      {200, 150, 4000, 3000, 3999, 0, true, 199, 0},
      {200, 150, 4000, 3000, 4000, 3000, true, 200, 150},  // the right and bottom borders
      {200, 150, 4000, 3000, 0, 2999, true, 0, 149},
      {200, 150, 4000, 3000, 4001, 0, false, s, s},
      {200, 150, 4000, 3000, -1, 0, false, s, s},
      {200, 150, 4000, 3000, 0, 3001, false, s, s},
      {200, 150, 4000, 3000, 0, -1, false, s, s},
      {300, 200, 1000, 800, 3, 0, true, 0, 0},  // truncation toward zero
      {200, 150, 0, 3000, 0, 0, false, s, s},
      {200, 150, 4000, 0, 0, 0, false, s, s},
      {2000, 2000, 2000000, 2000000, 2000000, 1000000, true, 2000, 1000},  // product beyond 32 bits
  };
  for (const ImageToViewCase& c : cases) {
    viewState.viewWidth = c.viewWidth;
    viewState.viewHeight = c.viewHeight;
    int32_t outX = s, outY = s;
    EXPECT_EQ(ImageToView(c.x, c.y, c.imageWidth, c.imageHeight, outX, outY), c.mapped)
        << c.x << "," << c.y;
    EXPECT_EQ(outX, c.outX) << c.x << "," << c.y;
    EXPECT_EQ(outY, c.outY) << c.x << "," << c.y;
  }
}

struct ViewToImageCase {
  int32_t viewWidth, viewHeight, imageWidth, imageHeight, viewX, viewY;
  bool mapped;
  int32_t focusX, focusY;
};

TEST(ViewState, ViewToImageWritesTheFocusOnlyForPointsOnTheDrawnImage) {
  const int32_t s = -77;
  const ViewToImageCase cases[] = {
      {200, 150, 4000, 3000, 1, 0, true, 20, 0},
      {200, 150, 4000, 3000, 200, 150, true, 4000, 3000},
      {200, 150, 4000, 3000, 0, 1, true, 0, 20},
      {200, 150, 4000, 3000, 201, 0, false, s, s},
      {200, 150, 4000, 3000, 0, 151, false, s, s},
      {200, 150, 4000, 3000, -1, 0, false, s, s},
      {200, 150, 4000, 3000, 0, -1, false, s, s},
      {300, 200, 1000, 800, 1, 0, true, 3, 0},
      {0, 150, 1, 10000, 0, 0, false, s, s},  // an image too thin to draw maps nothing
      {200, 0, 4000, 1, 0, 0, false, s, s},
  };
  for (const ViewToImageCase& c : cases) {
    viewState.viewWidth = c.viewWidth;
    viewState.viewHeight = c.viewHeight;
    viewState.focusX = s;
    viewState.focusY = s;
    EXPECT_EQ(ViewToImage(c.viewX, c.viewY, c.imageWidth, c.imageHeight), c.mapped)
        << c.viewX << "," << c.viewY;
    EXPECT_EQ(viewState.focusX, c.focusX) << c.viewX << "," << c.viewY;
    EXPECT_EQ(viewState.focusY, c.focusY) << c.viewX << "," << c.viewY;
  }
}

// Every field as the program starts: all 0, false and null but the zoom factor 1 and no target.
bool IsStartState(const ViewState& v) {
  const int32_t numbers[] = {v.imageWidth,   v.imageHeight, v.viewWidth,     v.viewHeight,
                             v.cropLeft,     v.cropTop,     v.cropRight,     v.cropBottom,
                             v.viewCropLeft, v.viewCropTop, v.viewCropRight, v.viewCropBottom,
                             v.focusX,       v.focusY,      v.mousePoint.x,  v.mousePoint.y};
  bool zeros = true;
  for (int32_t n : numbers) zeros = zeros && n == 0;
  bool start = zeros && v.zoomFactor == 1 && v.zoomTarget == -1 && !v.overlayShown &&
               !v.selecting && !v.dragging && !v.previewWindow;
  if (!start) std::fprintf(stderr, "zoomFactor %d, zoomTarget %d\n", v.zoomFactor, v.zoomTarget);
  return start;
}

// Read in a fresh process: a death test in the threadsafe style runs the test binary anew, so
// whatever earlier tests left in viewState does not count.
TEST(ViewState, StartsWithZoomFactorOneAndNoZoomTarget) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(IsStartState(viewState) ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
