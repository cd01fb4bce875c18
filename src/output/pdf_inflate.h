// Scanning PDF data for compressed streams and collecting their inflated contents as text.
#pragma once

#include <cstdint>
#include <string>

// The inflated contents of the PDF data's compressed streams, each up to its first zero byte
// and followed by a line feed; a single blank when there are none. A stream that does not
// inflate (also one larger than ten times its compressed size) adds nothing.
std::string oScanInflatePDF(const char* data, int32_t length);
