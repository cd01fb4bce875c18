// TrueType to Type 42: a PostScript font program whose sfnts array carries the whole TrueType
// font as hexadecimal strings and whose CharStrings map glyph names to glyph indices, so that
// a PostScript interpreter draws the font's own outlines. Every read is bounded by the table it
// belongs to and by the font's bytes; a malformed font gives no output.
#pragma once

#include <cstdint>
#include <string>

enum class oType42Result {
  kConverted,   // written under the given name or the font's PostScript name
  kUnknownName, // written, named "Unknown": the font has no PostScript name and none was given
  kMalformed,   // nothing written
};

// The Type 42 program of a TrueType font held in memory. fontName, when not empty, becomes the
// /FontName. With nameOnly, nothing is made: the font's PostScript name (name ID 6) goes to
// *psName (kUnknownName when it has none).
oType42Result oSfntToType42(const std::string& sfnt, const std::string& fontName, bool nameOnly,
                            std::string* out, std::string* psName);

// The file form: converts the TrueType file at ttPath into a new file at outPath (written by
// safe save). With nameOnly set nothing is written, and the font's PostScript name goes to
// fontName. True when a named font was written (or, name only, a name found); false for an
// unknown name (the file is written all the same), a malformed or unreadable font, or an output
// that cannot be written (then no file).
bool oConvertTTtoPS(const char* ttPath, const char* outPath, std::string* fontName, bool nameOnly);
