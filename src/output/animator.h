// The animation writers' common interface: a sequence of offscreen pictures (frames) written as
// one animated file. The GIF writer and the MNG writer implement it.
#pragma once

#include <cstdint>

#include "core/filename.h"

class oPixMap;

class oAnimator {
 public:
  virtual ~oAnimator() = default;
  virtual int32_t Begin() = 0;
  virtual int32_t Finish() = 0;
  virtual const oFilename* getFilename() = 0;
  // The frame's pixels as they stand in the pixmap's port zone.
  virtual int32_t AddFrame(const oPixMap* frame) = 0;
  virtual int32_t AddPause(int32_t milliseconds) = 0;
  virtual int32_t getWidth() = 0;
  virtual int32_t getHeight() = 0;
  virtual float getFramerate() = 0;
  virtual int32_t SetSize(int32_t width, int32_t height) = 0;
  virtual int32_t SetFramerate(float framesPerSecond) = 0;
  virtual int32_t SetFilename(const oFilename* name) = 0;
  virtual int32_t getColorDepth() = 0;
};

// The pixels of a frame in layout 876 (red byte 1, green 2, blue 3): a copy of the frame drawn
// into a new pixmap, whose pixel buffer stays valid while the copy lives.
class oFrameCopy {
 public:
  explicit oFrameCopy(const oPixMap* frame);
  ~oFrameCopy();
  oFrameCopy(const oFrameCopy&) = delete;
  oFrameCopy& operator=(const oFrameCopy&) = delete;
  uint8_t* pixels = nullptr;
  int32_t rowBytes = 0;
  int32_t width = 0, height = 0;

 private:
  oPixMap* copy_ = nullptr;
};
