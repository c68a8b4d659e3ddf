// The shared view state and the three pure mappings between image pixels and preview pixels:
// the aspect-preserving fit of the image into the preview, and a point each way.
#include "view/view.h"

ViewState viewState = {0, 0, 0, 0, 0,  0,     0,     0,     0,      0,      0,
                       0, 0, 0, 1, -1, false, false, false, {0, 0}, nullptr};

void FitImageToView(int32_t imageWidth, int32_t imageHeight, int32_t clientWidth,
                    int32_t clientHeight) {
  if (imageWidth == 0 || imageHeight == 0) {
    viewState.viewWidth = 0;
    viewState.viewHeight = 0;
    return;
  }
  // The ratio is formed first and then applied, so a result may fall one short of the quotient.
  double imageRatio = static_cast<double>(imageWidth) / static_cast<double>(imageHeight);
  double clientRatio = static_cast<double>(clientWidth) / static_cast<double>(clientHeight);
  if (imageRatio > clientRatio) {
    viewState.viewWidth = clientWidth;
    viewState.viewHeight = static_cast<int32_t>(clientWidth / imageRatio);
  } else {
    viewState.viewHeight = clientHeight;
    viewState.viewWidth = static_cast<int32_t>(clientHeight * imageRatio);
  }
}

// Products are taken in 64 bits: the same quotients wherever 32 bits hold them, and no overflow
// for an image larger than the margin controls can address.
bool ImageToView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t& outX,
                 int32_t& outY) {
  if (width == 0 || height == 0) {
    return false;
  }
  if (x < 0 || x > width || y < 0 || y > height) {
    return false;
  }
  outX = static_cast<int32_t>(static_cast<int64_t>(viewState.viewWidth) * x / width);
  outY = static_cast<int32_t>(static_cast<int64_t>(y) * viewState.viewHeight / height);
  return true;
}

bool ViewToImage(int32_t viewX, int32_t viewY, int32_t imageWidth, int32_t imageHeight) {
  if (viewState.viewWidth == 0 || viewState.viewHeight == 0) {
    return false;
  }
  if (viewX < 0 || viewX > viewState.viewWidth || viewY < 0 || viewY > viewState.viewHeight) {
    return false;
  }
  viewState.focusX =
      static_cast<int32_t>(static_cast<int64_t>(viewX) * imageWidth / viewState.viewWidth);
  viewState.focusY =
      static_cast<int32_t>(static_cast<int64_t>(viewY) * imageHeight / viewState.viewHeight);
  return true;
}
