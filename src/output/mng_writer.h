// The MNG animation writer: a header that sets the playing speed (one frame per tick), a
// looping instruction, every frame as a complete PNG datastream made by the PNG codec, and the
// end chunk. libmng builds the stream in memory; the bytes go to the target file at the end,
// through a file stream, so the file appears only when it is complete. Any failure of the
// library raises 13155 with the library's text.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "output/animator.h"

class oOFileStream;
using oMngHandle = void*;

// A libmng handle whose output is collected in memory.
class oPNGManager {
 public:
  oPNGManager();
  virtual ~oPNGManager();
  oPNGManager(const oPNGManager&) = delete;
  oPNGManager& operator=(const oPNGManager&) = delete;

  virtual int32_t Begin();
  virtual int32_t Finish();
  // All bytes written so far, concatenated (the caller owns the vector).
  virtual std::vector<uint8_t> GetStream();
  // Hands every written piece in order to the callback until it answers false; the last answer
  // (true for none).
  virtual bool GetStream(const std::function<bool(const uint8_t*, size_t)>& callback);
  // Puts the PNG chunks of bytes, from offset start, up to and including the first chunk of
  // type stopType (or the end of bytes).
  void AddChunkedBuffer(const uint8_t* bytes, size_t length, size_t start, uint32_t stopType);

  // Called by the library's callbacks.
  void Collect(const uint8_t* bytes, size_t n);
  void Restart() { buffers_.clear(); }

 protected:
  // Raises 13155 with the library's text when result is not 0.
  void Check(int32_t result);

  int32_t width_ = 0, height_ = 0;
  size_t total_ = 0;
  std::vector<std::vector<uint8_t>> buffers_;
  oMngHandle handle_ = nullptr;
  int32_t lastResult_ = 0;
};

class oMNGManager : public oPNGManager, public oAnimator {
 public:
  oMNGManager();
  ~oMNGManager() override;

  // Starts the stream: the header with the ticks per second, and the looping instruction.
  int32_t Begin() override;
  // Ends the stream and writes the file, when one was named.
  int32_t Finish() override;
  int32_t SetSize(int32_t width, int32_t height) override;
  // Takes rates that give a whole number of ticks per second of at least 1; answers whether it
  // took f (the old rate stays otherwise).
  int32_t SetFramerate(float framesPerSecond) override;
  // Opens the target's file stream.
  int32_t SetFilename(const oFilename* name) override;
  int32_t AddFrame(const oPixMap* frame) override;
  // Each frame shows for one tick: a pause has no effect.
  int32_t AddPause(int32_t) override { return 1; }
  int32_t getWidth() override { return width_; }
  int32_t getHeight() override { return height_; }
  float getFramerate() override { return frameRate_; }
  const oFilename* getFilename() override;
  // Frames are stored as 24-bit colour.
  int32_t getColorDepth() override { return 24; }

 private:
  float frameRate_ = 1.0f;
  oOFileStream* file_ = nullptr;
};
