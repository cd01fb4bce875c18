// Peak memory of taking in a large picture: the program (a whole process on an event script
// that pastes another program's PNG into a comment and saves) against the same script on an
// empty start (a 16 x 16 picture), beside two peers on the same PNG in the same run: libpng's own
// simplified reader decoding it whole into one buffer (the least any decoder that holds the
// picture needs), and Python's PIL loading it (when installed). Each is measured as the peak
// resident size of its process (wait4), the peers against their own start without the picture.
// Counters, in MB: program_over_empty, libpng_whole, pil_whole, and program / libpng.
//   picture_memory_bench [--benchmark_...]   (the program is the quantora beside this binary)
#include <benchmark/benchmark.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  static const fs::path dir = fs::temp_directory_path() / ("quantora-picture-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

std::string Program() { return (fs::read_symlink("/proc/self/exe").parent_path() / "quantora").string(); }

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A grey PNG of width x height pixels (8-bit grey, no filter): a few kilobytes for millions of
// pixels, as the pictures that cost the most.
std::string GreyPng(uint32_t width, uint32_t height) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<uint32_t>(data.size())) + body +
           be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string ihdr = be32(width) + be32(height) + std::string("\x08\x00\x00\x00\x00", 5);
  // Deflate the rows a row at a time: the raw rows of the largest case are 448 MB.
  z_stream z{};
  deflateInit(&z, 9);
  std::string row(1 + width, '\x80');
  row[0] = 0;
  std::string out;
  std::vector<unsigned char> buffer(1 << 16);
  for (uint32_t y = 0; y < height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", out) + chunk("IEND", "");
}

// Peak resident MB of a process; -1 when it fails.
double PeakMB(const std::vector<std::string>& argv, const fs::path& folder) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;
}

// The program on the paste script with png as the clipboard's picture.
double ProgramPeak(const std::string& png) {
  const fs::path folder = Folder();
  Write(folder / "paste.png", png);
  Write(folder / "paste.qs",
        "menu 129 3\nmenu 145 2\ntype \"Hi\"\nclipboard-put image/png paste.png\nmenu 130 7\n"
        "choose-file pasted.vnb\nmenu 129 8\n");
  for (const char* name : {"XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    setenv(name, (folder / name).c_str(), 1);
  return PeakMB({Program(), "--headless", "--script", "paste.qs"}, folder);
}

// libpng's simplified reader decoding the file whole into one RGBA buffer, in a child process:
// `whole` false stops after the header (the peer's own start).
double LibpngPeak(const std::string& png, bool whole) {
  const pid_t pid = fork();
  if (pid == 0) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) _exit(1);
    if (whole) {
      image.format = PNG_FORMAT_RGBA;
      std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) _exit(1);
    }
    png_image_free(&image);
    _exit(0);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return usage.ru_maxrss / 1024.0;
}

double PilPeak(const fs::path& file, bool whole) {
  const std::string code = whole ? "from PIL import Image; Image.open('" + file.string() + "').load()"
                                 : "from PIL import Image; Image.open('" + file.string() + "')";
  return PeakMB({"/usr/bin/python3", "-c", code}, Folder());
}

void BM_PastedPictureMemory(benchmark::State& state) {
  const auto width = static_cast<uint32_t>(state.range(0));
  const auto height = static_cast<uint32_t>(state.range(1));
  const std::string png = GreyPng(width, height);
  const fs::path file = Folder() / "peer.png";
  Write(file, png);
  double program = 0, empty = 0, libpng = 0, libpngStart = 0, pil = 0, pilStart = 0;
  for (auto _ : state) {
    empty = ProgramPeak(GreyPng(16, 16));
    program = ProgramPeak(png);
    libpngStart = LibpngPeak(png, false);
    libpng = LibpngPeak(png, true);
    pilStart = PilPeak(file, false);
    pil = PilPeak(file, true);
  }
  if (program < 0 || empty < 0) state.SkipWithError("the program failed on the paste script");
  state.counters["png_KB"] = static_cast<double>(png.size()) / 1024.0;
  state.counters["program_over_empty_MB"] = program - empty;
  state.counters["libpng_whole_MB"] = libpng - libpngStart;
  if (pil >= 0 && pilStart >= 0) state.counters["pil_whole_MB"] = pil - pilStart;
  if (libpng - libpngStart > 0) state.counters["program_per_libpng"] = (program - empty) / (libpng - libpngStart);
  fs::remove_all(Folder());
}
BENCHMARK(BM_PastedPictureMemory)
    ->Args({7000, 7000})
    ->Args({1000000, 64})
    ->Args({2828, 2828})  // the largest picture drawn from its own pixels
    ->Args({2000, 2000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
