// The compile flags and the knowledge hooks of the expression layer.
#include "expr/knowledge_hooks.h"

uint8_t ReCompile = 1;
uint8_t ReMiniCompile = 1;
uint8_t StrongCompile = 0;
uint8_t CheckTheoryValidity = 1;
uint8_t QueryForNewNames = 1;
uint8_t DeclareNamesUnasked = 0;
uint8_t GroupDeSize = 0;

void ResetCompileFlags() {
  ReCompile = ReMiniCompile = 1;
  StrongCompile = 0;
  CheckTheoryValidity = 1;
  QueryForNewNames = 1;
  DeclareNamesUnasked = 0;
  GroupDeSize = 0;
}

oKnowHooks& KnowHooks() {
  static oKnowHooks hooks;
  return hooks;
}

void ResetKnowHooks() { KnowHooks() = oKnowHooks{}; }
