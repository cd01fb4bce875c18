// Fourier Transform and Inverse Fourier Transform (menu 165 items 4 and 5): each selected table's
// transform inserted as a new table right after it.
#pragma once

void DoFFT();
void DoInverseFFT();
// Registers both commands.
void InstallFourierCommands();
