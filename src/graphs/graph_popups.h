// Where the pop-ups of graph and plot statements lie in their records, and the graph services a
// changed pop-up needs, for the notebook's clicks and context clicks.
#pragma once

// Fills the pop-up rows of the graph and plot kinds and the graph services. Idempotent.
void InstallGraphPopups();
