// Recovery copies: while a notebook has unsaved changes, a copy of it is written to the
// recovery folder ($XDG_STATE_HOME/Quantora/Recovery), never over the notebook itself: in idle
// time at most once a minute, and when the program ends without asking (a quit signal, an
// emergency quit). The next start offers each copy that is newer than its notebook; a copy
// goes once its notebook is saved or the user discards it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/filename.h"

class FileView;

inline constexpr int16_t kRecoveryDialog = 806;  // items: 1 Open, 2 Discard
inline constexpr int16_t kMsgRecoveryOffer = 609;  // a format with the notebook's name
// Idle time between two recovery copies of a notebook: one minute.
inline constexpr uint32_t kRecoveryTicks = 60 * 60;

// The folder of the recovery copies.
std::string RecoveryFolder();
// The copy of a notebook whose file is origin (an untitled notebook: its untitled name).
oFilename RecoveryCopyOf(const oFilename& origin);

// Writes the copy of view's notebook now when it has unsaved changes not yet in a copy; 0, or
// the code of the failure (nothing is shown: the user did not ask for it).
int16_t WriteRecoveryCopy(FileView* view);
// The idle step: the copy of every changed notebook whose last copy (or last save, or
// opening) is a minute old.
void RecoveryIdle();
// The copy of every changed notebook, now.
void WriteAllRecoveryCopies();
// Deletes view's copy (its notebook was saved, or its changes discarded).
void DropRecoveryCopy(FileView* view);
// Claims view's copy for this process, so that no other copy of the program offers it while
// the notebook is open here.
void ClaimRecoveryCopy(FileView* view);

struct RecoveryCopy {
  oFilename copy;
  oFilename origin;  // the notebook's file, or its untitled name
  bool untitled = false;
};
// The copies newer than their notebooks, oldest first, but for copies another running copy
// of the program holds (its notebook is open there); copies older than their notebook (it was
// saved since) are deleted on the way.
std::vector<RecoveryCopy> PendingRecoveryCopies();
// Asks about each pending copy: Open reads it into a window that stands for its notebook
// (changed, not yet saved); Discard deletes it.
void OfferRecoveryCopies();
