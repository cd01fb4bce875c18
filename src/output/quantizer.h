// The colour quantiser: reduces a true-colour picture to at most a target number of colours and
// maps every pixel to a palette index. Colours are counted in 15-bit cells (five bits per
// channel), cells are merged pairwise, always the pair whose merge adds the least squared
// error (the first channel weighted 2.5 times), each remaining cluster's mean becomes a palette
// entry, and the picture is mapped with Floyd-Steinberg error diffusion in serpentine order.
//
// Pixels are rows of rowBytes bytes: 24 bits per pixel are three bytes c0 c1 c2; 32 bits per
// pixel are four bytes whose first is skipped. For the GIF writer c0 is red.
#pragma once

#include <cstdint>
#include <vector>

struct GifColorType;
struct ColorMapObject;

bool operator==(const GifColorType& a, const GifColorType& b);

class CQuantizer {
 public:
  // bits is not used.
  CQuantizer(int32_t targetCount, int32_t bits);
  virtual ~CQuantizer();
  CQuantizer(const CQuantizer&) = delete;
  CQuantizer& operator=(const CQuantizer&) = delete;

  // The whole run: histogram, reduction to the target count, palette, dithered mapping. False
  // (nothing done) for a depth other than 24 and 32 bits or an empty picture.
  bool ProcessImage(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t rowBytes,
                    const uint8_t* pixels, void* reserved = nullptr);

  // The steps of ProcessImage.
  void InitTable(int32_t width, int32_t height);
  void BuildTable(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerPixel,
                  int32_t rowBytes);
  bool ReduceTable(int32_t target);
  // The squared error a merge of clusters a and b adds.
  uint32_t CalcErr(int32_t a, int32_t b) const;
  void SetPalette();
  // The index of the palette entry nearest the colour (lowest index among equals).
  int32_t BestColor(int32_t c0, int32_t c1, int32_t c2) const;
  void QuantizeImage(const uint8_t* pixels, uint8_t* indexImage, int32_t width, int32_t height,
                     bool dither, int32_t bitsPerPixel, int32_t rowBytes);
  // Entries 0 .. colour count - 1 of map; later entries stay as they are.
  void GetColorTable(ColorMapObject* map) const;

  // Makes the given colours (count x 3 bytes, at most 256 entries) the palette and maps every
  // pixel to its nearest entry, without diffusion.
  bool MapToColors(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t rowBytes,
                   const uint8_t* pixels, const uint8_t* colors, int32_t count);

  int32_t colorCount() const { return colorCount_; }
  // Palette entry k: channels 0, 1, 2.
  uint8_t palette(int32_t k, int32_t channel) const { return palette_[channel][k]; }
  // One index per pixel, rows top to bottom, each exactly width bytes.
  const std::vector<uint8_t>& indexImage() const { return indexImage_; }

  // A cluster of the histogram; sums of the first channel are in its 2.5 scale.
  struct Cell {
    uint64_t sum[3];
    uint32_t count;
    uint32_t cost;      // merge cost to the nearest cluster above
    uint32_t neighbor;  // that cluster, or the cluster count for none
  };
  const Cell& cell(int32_t k) const { return histogram_[k]; }

 private:
  void Search(int32_t k);
  const uint8_t* PixelAt(const uint8_t* pixels, int32_t x, int32_t y, int32_t bpp,
                         int32_t rowBytes) const;

  int32_t target_;
  uint8_t palette_[3][256] = {};
  std::vector<Cell> histogram_;
  int32_t squares_[511];
  const int32_t* square_;  // squares_ + 255, indexed by -255..255
  int32_t colorCount_ = 0;
  std::vector<uint16_t> nearest_;
  std::vector<int16_t> errors_[2];
  std::vector<uint8_t> clamp_;
  std::vector<int8_t> limit_;
  std::vector<uint8_t> indexImage_;
};
