// Test set-up of the graphs: the notebook text fixture with the graphs' own start-up installed,
// and a graph read from text as the program reads it from a file.
#pragma once

#include <string>

#include "file_fixture.h"

struct Obj;

class GraphTest : public FileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Reads text (statements) and returns the first graph of the main theory, compiled.
  Obj** ReadGraph(const std::string& text);
  // A 2-D graph record over x lo..hi and y lo..hi holding the given plot records.
  static std::string GraphText(const std::string& x, const std::string& y, const std::string& plots,
                               const std::string& frame = "1 1 160 352", const std::string& settings = "0 1 5 4 10");
  // Declarations of x, y, pi, sin and log, as the program makes them when it first meets the names.
  static const std::string kDeclarations;
  // The n-th plot of a graph.
  static Obj** Plot(Obj** graph, int32_t n);
};
