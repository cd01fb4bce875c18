// Small platform services: a date-and-time stamp, the user's name, the colour chooser and the
// comparison of length-prefixed strings. The beep is oBeep of the effects hooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "typeset/color.h"

// A space, the date in the user's long form, a space and the time with seconds, in the program's
// character set.
std::string oGetTimeStamp();
// The user's real name (the account's full name), else the login name; "" when neither is known.
std::string oGetUserName();
// Runs the colour chooser starting at colour; true and the colour set when the user accepts.
// The chooser is a hook (the GTK colour chooser, a scripted answer); without one it answers false.
bool oColorWheelDialog(const char* prompt, oColor* colour);
using oColourChooser = std::function<bool(const std::string& promptUtf8, oColor& colour)>;
void oSetColourChooser(oColourChooser chooser);
// True when the two length-prefixed strings have the same length and characters.
bool mStrCmpPstr(const unsigned char* a, const unsigned char* b);
