// Matrices in comments as the running program reaches them: the building codes of matrices and
// of the matrix index word.
#pragma once

// Registers the building families 0x52 (matrices of placeholders) and 0x54 (the matrix index
// word, after the index dialog ran) (start-up).
void InstallCommentMatrices();
