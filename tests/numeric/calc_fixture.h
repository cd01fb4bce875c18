// Fixture of the calculator tests: a main theory declaring the predefined names and a few
// variables, and a stand-in for the knowledge layer that holds definitions and temporary values
// by the name they belong to, so calculations are written and compared as text.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "expr/obj.h"
#include "numeric/calculate.h"

class CalcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Reads text with the theory's names; numbers as integers and reals unless asText.
  Obj** X(const std::string& text, bool asText = false);
  // Calculate of the text, shown as text.
  std::string Calc(const std::string& text);
  // The value CalcObj pushes for the text, as EntryText writes it ("long 5", "real 2.5").
  std::string Value(const std::string& text, bool asText = false);
  // The code a calculation of the text raises (0 when none); what the error shows in shown.
  int16_t ValueError(const std::string& text, std::string* shown = nullptr);
  // Gives name (a declared variable, or a subscripted one such as "a_2") the definition text.
  void Define(const std::string& name, const std::string& definition);
  // Gives the function name the definition equation text ("f(`p) = `p^2"): its right side,
  // whose parent is the equation, as a definition is found in a notebook.
  void DefineFunction(const std::string& name, const std::string& equation);
  bool Logged(const char* text);

  struct Record {
    Obj** definition = nullptr;
    uint8_t flags = 0;
    uint8_t type = 0;
    uint8_t value[16] = {};
  };
  std::map<std::string, Record> records_;
  std::vector<std::string> contings_;  // dependencies recorded, as text
  std::vector<Obj**> equations_;       // the equations of DefineFunction
  Obj** main_ = nullptr;
  int32_t live_ = 0;
};
