// The animated GIF writer: a logical screen with the first frame's palette as its global map,
// a looping block, then per frame a graphic control block with its delay, a local colour map of
// the frame's own palette (made by the quantiser) and the LZW-coded indices. giflib does the
// encoding. Any failure of the library raises 13155 with the library's text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/filename.h"
#include "output/animator.h"

class CQuantizer;
struct GifFileType;

class oGifEncoder : public oAnimator {
 public:
  oGifEncoder();
  // Closes a file left open (without the closing comment).
  ~oGifEncoder() override;

  // Opens (creates or truncates) the file and makes the first delay from the frame rate.
  int32_t Begin() override;
  // Writes the closing comment and the trailer and closes the file.
  int32_t Finish() override;
  const oFilename* getFilename() override { return &fileName_; }
  int32_t AddFrame(const oPixMap* frame) override;
  // The delay before the next frame: (ms + 5) / 10 hundredths of a second.
  int32_t AddPause(int32_t milliseconds) override;
  int32_t getWidth() override { return width_; }
  int32_t getHeight() override { return height_; }
  float getFramerate() override { return frameRate_; }
  // True when both are at least 1.
  int32_t SetSize(int32_t width, int32_t height) override;
  // Frames per second; 0 writes no automatic delay.
  int32_t SetFramerate(float framesPerSecond) override;
  int32_t SetFilename(const oFilename* name) override;
  int32_t getColorDepth() override { return colors_; }

  // The size of every colour map; giflib takes only powers of two.
  int32_t SetTargetColorCount(int32_t n);
  // A colour map (colour count x 3 bytes) used for every later frame in place of the
  // quantiser's palette: each pixel is written as its nearest entry.
  int32_t SetCustomColorMap(const uint8_t* bytes, int32_t size);
  // The comment written at the end of the file.
  int32_t SetCopyrt(const std::string& text);
  // Repeat count written into the looping block (none for 1 or less).
  void SetLoopCount(int32_t count) { loopCount_ = count; }
  // 1: rows from the top; 0: from the bottom.
  void SetTopDown(int32_t topDown) { topDown_ = topDown; }

  // One frame from raw pixels of the given layout (876: 32 bits, red byte 1, green 2, blue 3).
  int32_t AddImage(const uint8_t* pixels, int32_t rowBytes, int32_t layout, void* reserved,
                   const std::string& comment);

 private:
  [[noreturn]] void Fail(int32_t gifError);
  void NextDelay();

  std::unique_ptr<CQuantizer> quantizer_;
  float frameRate_ = 0;
  int32_t colors_ = 256;
  int32_t loopCount_ = 65535;
  int32_t topDown_ = 1;
  std::vector<uint8_t> customMap_;
  int32_t width_ = 0, height_ = 0;
  oFilename fileName_;
  std::string closingComment_;
  int32_t screenWritten_ = 0;
  GifFileType* file_ = nullptr;
  uint8_t graphicControl_[4] = {0, 0, 0, 0};
  float delayFraction_ = 0;
  int32_t beginDelay_ = 0;  // the delay Begin made from the frame rate
};
