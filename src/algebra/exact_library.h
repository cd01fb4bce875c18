// FLINT and Arb, the exact-arithmetic libraries, loaded when the first exact computation needs
// them rather than at start-up: the program defines each function it calls
// (exact_library_calls.h) as a call through a table filled from the libraries on first use.
#pragma once

#include <cstdint>
#include <string>

// The program cannot load a library it needs for exact arithmetic; the error's text names the
// library and why.
inline constexpr int16_t kErrNoExactLibrary = 13397;

// The sonames the libraries are loaded by (tests stand in others).
struct ExactLibraryNames {
  std::string flint;
  std::string arb;
};
ExactLibraryNames& ExactLibrarySonames();

// Loads both libraries and resolves every call, once; raises kErrNoExactLibrary with a
// sentence as the error's text when a library cannot be opened or lacks a call. A failure is
// not kept: the next use tries again.
void LoadExactLibraries();
// Whether the calls are resolved.
bool ExactLibrariesLoaded();
// Forgets the resolved calls (the libraries stay mapped), so that the next use loads again:
// for tests of a failed load.
void ForgetExactLibraries();
