// Message strings by number and the two standard alerts (error and information).
#pragma once

#include <cstdint>
#include <string>

inline constexpr int16_t kProgramMessages = 256;
inline constexpr int16_t kErrorMessages = 10000;
inline constexpr int16_t kErrorDialogId = 803;
inline constexpr int16_t kInfoDialogId = 804;

// Message n of a base: item n mod 32 of string list base + n div 32 (rounding toward minus
// infinity). Returns the text in a static buffer valid until the next lookup, or null when the
// list is missing or too short.
const char* GetOneString(int16_t n, int16_t base);
const char* oGetString(int16_t n);
// Codes from 1 up to this one are the C library's errno values.
inline constexpr int16_t kLastSystemError = 256;
// The error message of code, or message 13092 formatted with the code when it has none. An
// errno value reads as a sentence naming the file of the error's extra text and the reason.
const char* oErrorString(int16_t code);
// The text that stands for "^0" in the message of code from now on (the figures of a numeric
// estimate, say). Other messages keep their "^0" for their callers to fill; the message of code
// kErrNotAvailable names what is not available there.
void oSetMessageArgument(int16_t code, const std::string& text);

// Code shown by the alert being opened; set while an error alert is open.
extern int16_t dlgcode;
extern uint8_t mInhibitDialogRepaint;

// Beeps and shows alert 803 with the code's text; returns the item hit.
int16_t oErrorDialog(int16_t code);
// Shows alert 804 with the code's text, without a beep.
int16_t oInfoDialog(int16_t code);
// Shows alert 804 with the code's text, "^0" in it standing for name.
int16_t oInfoDialogNaming(int16_t code, const std::string& name);
// Text of the alerts' message item.
const char* mErrorDialogInit();
// Paints the attached extra of the error in the alert's extra area.
void mErrorDialogAuxDraw(class oGraphPort* port, struct oZone* zone);

// Product name, version and build, for the crash report.
extern std::string oProductVersion;
void mInitErrors();
// The version text (message 630, "3.0.0 [U1]") in plain words: "3.0.0, update 1", or "3.0.0"
// when it names no update.
std::string oVersionInWords();
// The program's name and version number for metadata and titles ("Quantora 3.0.0"): the version
// text without the build it names.
std::string oNameAndVersion();
