// The open and save file choosers on GTK.
#pragma once

// Makes the toolkit's chooser answer the program's open and save requests (oEffects().fileChooser).
void oInstallGtkFileChooser();
