// Matrices in comments: the building families of matrices and of the matrix index word.
#include "notebook/comment_matrices.h"

#include "core/command_codes.h"
#include "core/errors.h"
#include "editor/editing.h"
#include "editor/ematrix.h"
#include "editor/estring.h"
#include "editor/etemplates.h"
#include "notebook/session.h"

namespace {

// Round brackets, the kind a statement draws around a matrix of its own.
constexpr int32_t kMatrixBrackets = 0x11;

// 0x52rc: r rows and c columns of placeholders inside round brackets, drawn as a matrix in a
// statement is. A code with no rows or no columns builds nothing.
eExpr* BuildMatrix(int32_t code) {
  const int32_t rows = (code >> 4) & 15, cols = code & 15;
  if (rows == 0 || cols == 0) return nullptr;
  return eNewFence(eNewStr1(eNewFilledMatrix(rows, cols)), kMatrixBrackets);
}

// 0x5401: the index word of the cell the entry lies in, numbered as the index dialog set. Outside
// a matrix the entry keeps its place before the error goes on.
eExpr* BuildIndexWord(int32_t code) {
  if ((code & 0x7FFF) != kCmdInsertIndices) return nullptr;
  eExpr* word = nullptr;
  int16_t err = oCatchError([&] {
    word = DoInsertIJ(TheSel, Session.InsertIJStartIndex, Session.InsertIJNestDepth,
                      Session.InsertIJRowFactor, Session.InsertIJColFactor);
  });
  if (err) {
    eSelectSel(TheSel);
    oError(err);
  }
  return word;
}

}  // namespace

void InstallCommentMatrices() {
  eRegisterBuildFamily(0x52, BuildMatrix);
  eRegisterBuildFamily(0x54, BuildIndexWord);
}
