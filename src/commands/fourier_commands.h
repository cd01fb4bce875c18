// Fourier Transform and Inverse Fourier Transform (menu 165 items 4 and 5): each selected table's
// transform inserted as a new table right after it.
#pragma once

struct CommandContext;

void DoFFT(CommandContext& ctx);
void DoInverseFFT(CommandContext& ctx);
// Registers both commands.
void InstallFourierCommands();
