// Export of a graph to a file: the nearest graph as Encapsulated PostScript (drawn at screen
// resolution with a preview, or at high resolution without one), as a picture file, or its
// surfaces as a VRML 1.0 world; and the text dump of a plot's points.
#pragma once

#include <cstdint>
#include <string>

struct DrawContext;
struct Obj;
class oFilename;
class oOStream;

inline constexpr int16_t kErrNoGraphToExport = 13308;
// A VRML world of a graph without surfaces (a 2-D graph, curves alone).
inline constexpr int16_t kErrNoSurfaceToExport = 13314;
// Default names and prompts of the save choosers.
inline constexpr int16_t kStrEPSName = 611, kStrEPSPrompt = 612, kStrVRMLName = 613, kStrVRMLPrompt = 615,
                         kStrPictName = 616, kStrPictPrompt = 618;
// The picture chooser's scale: its label and the labels of its options 1x, 2x and 4x, separated
// by '|'.
inline constexpr int16_t kStrPictScale = 614, kStrPictScales = 617;
// Device units per 16 points of the two EPS flavours.
inline constexpr int32_t kEPSScreenResolution = 16, kEPSHighResolution = 267;

// Export Graph items 1, 2 and 4: kind 'E' (EPS at 16 with a preview), 'A' (EPS at 267 in the
// high-resolution form, no preview; also 'E' with Alt held) or 'P' (a PNG file at the scale the
// chooser offers: 1, 2 or 4 times the screen's resolution). 13308 without a graph; a drawing
// error deletes the file and is raised.
void GenerateEPSPICT(uint8_t kind);
// Export Graph item 3: the graph's surfaces as a VRML 1.0 world. 13308 without a graph, 13314
// when it has no surface.
void DoGenerateVRML();

// The EPS of the graph into file at resolution (16 or 267); 0 or the drawing error (then the
// file is not written). Adds the preview when asked.
int16_t WriteGraphEPS(DrawContext& dc, Obj** graph, const oFilename& file, int32_t resolution, bool preview);
// The VRML world of the graph onto a stream.
void WriteVRML(Obj** graph, oOStream* stream);
// The lights for the first surface of t (a graph or a case inside it); false when t holds none.
bool addLighting(oOStream* stream, Obj** t);
void addTheory(oOStream* stream, Obj** t);

// The point dump of a plot onto stream, one point a line ("all": every coordinate).
void DoPlotPoints(oOStream* stream, Obj** plot, uint8_t all);
// A value of the dump: "?" for NaN, byte 0xB0 for an infinity, else "%1.4lg"; then separator.
void putreal(oOStream* stream, double value, uint8_t separator);

// Registers the export commands.
void InstallGraphExport();
