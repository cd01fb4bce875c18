// Helpers of the picture tests: pictures decoded by an independent decoder (Python's PIL), and
// small pixel buffers in the codec's layouts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct DecodedFrame {
  int32_t width = 0, height = 0, duration = 0;
  std::string mode;
  std::vector<uint8_t> pixels;  // RGB or RGBA bytes, rows top to bottom
};

// Runs a shell command; its standard output, and its exit status in status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[65536];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
  const int rc = pclose(p);
  if (status) *status = rc;
  return out;
}

// The frames of a picture file as PIL reads them; empty when PIL cannot read it.
inline std::vector<DecodedFrame> DecodeWithPil(const std::string& path) {
  std::vector<DecodedFrame> frames;
  const std::string out = RunCommand("/usr/bin/python3 " QUANTORA_SOURCE_DIR
                                     "/tests/output/picture_dump.py '" + path + "' 2>&1");
  size_t at = 0;
  while (true) {
    const size_t end = out.find('\n', at);
    if (end == std::string::npos) break;
    const std::string head = out.substr(at, end - at);
    if (head.rfind("frame ", 0) != 0) break;
    DecodedFrame f;
    char mode[8] = {};
    if (std::sscanf(head.c_str(), "frame %d %d %d %7s", &f.width, &f.height, &f.duration, mode) != 4) break;
    f.mode = mode;
    const size_t hexEnd = out.find('\n', end + 1);
    const std::string hex = out.substr(end + 1, hexEnd - end - 1);
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      f.pixels.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    frames.push_back(std::move(f));
    if (hexEnd == std::string::npos) break;
    at = hexEnd + 1;
  }
  return frames;
}

// The bytes of a file.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

inline void WriteFileBytes(const std::string& path, const uint8_t* bytes, size_t n) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes, 1, n, f);
  std::fclose(f);
}

// A scratch folder of the test program's own, emptied.
inline std::string ScratchFolder(const std::string& name) {
  const std::string path = std::string(QUANTORA_TEST_BINARY_DIR) + "/scratch-" + name;
  RunCommand("rm -rf '" + path + "' && mkdir -p '" + path + "'");
  return path;
}

// Ghostscript's rendering at 72 dpi of an EPS document, cropped to its bounding box and read by
// PIL, in the scratch folder `name`; an empty frame when Ghostscript fails (its output in *log).
inline DecodedFrame RenderEPS(const std::string& eps, const std::string& name, std::string* log = nullptr) {
  const std::string dir = ScratchFolder(name);
  WriteFileBytes(dir + "/in.eps", reinterpret_cast<const uint8_t*>(eps.data()), eps.size());
  int status = 0;
  const std::string out = RunCommand("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r72 -dEPSCrop -sOutputFile='" +
                                         dir + "/out.png' '" + dir + "/in.eps' 2>&1",
                                     &status);
  if (log) *log = out;
  std::vector<DecodedFrame> frames = status == 0 ? DecodeWithPil(dir + "/out.png") : std::vector<DecodedFrame>{};
  return frames.empty() ? DecodedFrame{} : frames[0];
}
