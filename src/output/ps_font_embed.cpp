// The fonts a PostScript print job embeds: Type 42 programs of the faces that a printer cannot
// be expected to have, cached in the user's cache folder.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "core/program_folders.h"
#include "core/trace_log.h"
#include "output/print_session.h"
#include "output/type42.h"
#include "platform/fonts.h"
#include "platform/ps_fonts.h"

namespace {

std::set<std::string>& LoggedFaces() {
  static std::set<std::string> faces;
  return faces;
}

void LogOnce(const std::string& name, const char* why) {
  if (LoggedFaces().insert(name).second) oTrace("PostScript: %s is not embedded (%s)", name.c_str(), why);
}

// The Type 42 program of a font, from the cache or made now; empty when it cannot be made.
std::string Type42Of(const oDocFont& f) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(oCacheFolderPath()) / "fonts";
  const fs::path cached = folder / (f.psName + ".pfa");
  std::error_code ec;
  if (fs::is_regular_file(cached, ec)) {
    std::ifstream in(cached, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A cached program starts with its header and ends with its definefont line.
    if (in.good() || in.eof())
      if (text.rfind("%!PS-TrueTypeFont", 0) == 0 && text.find("definefont pop") != std::string::npos)
        return text;
  }
  std::string sfnt;
  bool cff = false;
  if (!mFontSfnt(f.fontIndex, &sfnt, &cff)) {
    LogOnce(f.psName, "no TrueType tables");
    return "";
  }
  if (cff) {
    LogOnce(f.psName, "CFF outlines cannot be Type 42");
    return "";
  }
  std::string text;
  if (oSfntToType42(sfnt, f.psName, false, &text, nullptr) == oType42Result::kMalformed) {
    LogOnce(f.psName, "malformed font");
    return "";
  }
  // The cache is a convenience: a folder that cannot be written costs a conversion next time.
  fs::create_directories(folder, ec);
  const fs::path partial = folder / (f.psName + ".pfa.part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (out) fs::rename(partial, cached, ec);
  }
  fs::remove(partial, ec);
  return text;
}

}  // namespace

std::string EmbeddedFontsProlog() {
  std::string prolog;
  for (const oDocFont& f : opsDocFonts()) {
    if (oIsStandardPostScriptFont(f.psName)) continue;
    const std::string program = Type42Of(f);
    if (program.empty()) continue;
    prolog += "%%BeginResource: font " + f.psName + "\n";
    prolog += program;
    if (!program.empty() && program.back() != '\n') prolog += '\n';
    prolog += "%%EndResource\n";
  }
  return prolog;
}
