// Frames of the animation writers: pixels of a pixmap in the writers' layout.
#include "output/animator.h"

#include "platform/pixmap.h"

oFrameCopy::oFrameCopy(const oPixMap* frame) {
  auto* source = const_cast<oPixMap*>(frame);
  oZone zone = source->portZone;
  copy_ = oNewPixMap(&zone, source->sixteenPoints, kConfPlatform32);
  if (!copy_) return;
  copy_->restorePix(copy_->portZone.left, copy_->portZone.top, source);
  copy_->get24Data(&pixels, &rowBytes);
  width = copy_->portWidth;
  height = copy_->portHeight;
}

oFrameCopy::~oFrameCopy() {
  if (!copy_) return;
  if (pixels) copy_->set24Data(pixels, false);
  delete copy_;
}
