// What the notebook layer asks of the platform and of the other notebook parts through its
// hook tables, filled at start-up: waiting for the user, the interface's language, the next
// row of statements, dropping cached drawings, and the font map of old comment records.
#pragma once

// Fills the hooks; runs during oStart before the keystroke table is made, which reads the
// language category.
void InstallHostServices();
