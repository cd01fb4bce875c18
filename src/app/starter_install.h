// Installing a downloaded starter library: the archive is checked against the SHA-256 it must
// have, every entry is checked before anything is written (a relative path without "..", a
// regular file or a folder, a valid UTF-8 name, caps on the count and the bytes), it is
// unpacked into a new temporary folder beside "Starters", and only then does the old folder
// move aside to a free "Starters-old" name and the new one take its place. Any failure leaves
// "Starters" as it was and removes what was unpacked.
#pragma once

#include <cstdint>
#include <string>

struct oStarterLimits {
  int32_t maxEntries = 10000;
  int64_t maxBytes = int64_t{256} << 20;  // all files together, unpacked
};

// The SHA-256 of a file as 64 lower-case hex digits; empty when it cannot be read.
std::string oFileSHA256(const std::string& path);

// Whether an archive entry's path may be unpacked: relative, no empty, "." or ".." component
// (a trailing '/' of a folder aside), valid UTF-8, no NUL.
bool oSafeArchivePath(const std::string& path);

// "Starters-old", else "Starters-old 2", "Starters-old 3" ...: the first name not taken in
// programFolder.
std::string oFreeOldStartersName(const std::string& programFolder);

// Installs the archive as programFolder/Starters. Returns true on success, with oldName set to
// the name the user's earlier starters were moved to (empty when there were none); false with
// error set (a sentence for the user) and nothing changed.
bool InstallStarterArchive(const std::string& archive, const std::string& sha256,
                           const std::string& programFolder, const oStarterLimits& limits,
                           std::string& error, std::string& oldName);
