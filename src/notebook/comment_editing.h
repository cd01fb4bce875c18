// Editing the text of a comment: the editing engine wired to the comment being edited (change
// reports, closing a command, undo through the notebook's Undo), typing pasted text, and
// copying the edited selection to the clipboard.
#pragma once

#include <cstdint>
#include <string>

#include "typeset/color.h"

class eExpr;
struct mUFO;

// What copying and pasting comment content needs of later work: the plain text of a tree
// through the text template, in UTF-8 (two-byte words as their characters), a picture of a tree carrying
// its encoding, putting a picture on the clipboard and taking one from it, and the expression a
// picture carries. The picture layer fills the picture slots; text generation is on the
// not-built list. While unset the copy raises before the clipboard or the text changes.
struct CommentCopyHooks {
  std::string (*formatAsText)(eExpr* root, oColor background, uint8_t transparent) = nullptr;
  mUFO* (*exprToUFO)(eExpr* root, oColor background, uint8_t transparent) = nullptr;
  // Puts the picture on the clipboard (inside a copy bracket); the picture stays the caller's.
  void (*setClipboardUFO)(mUFO* picture) = nullptr;
  // The clipboard's picture (the caller owns it), null when there is none; a picture that does
  // not decode raises.
  mUFO* (*getClipboardUFO)() = nullptr;
  // The expression a picture carries, or null.
  eExpr* (*ufoContent)(mUFO* picture) = nullptr;
};
CommentCopyHooks& CommentCopy();

// Fills the editor's hooks and the notebook's comment undo (start-up, after InstallComments).
void InstallCommentEditor();

// The notebook's Undo asks this first: true when the editor undid (or redid) the last change of
// a comment of the active notebook.
bool DoCommentUndo();
// Types text into the edited comment as one undoable edit; control characters are dropped.
void eInsertText(const char* text, int32_t length);
// The same with UTF-8 text: characters with a Mac Roman form are typed as they are, the others
// of the Basic Multilingual Plane as two-byte characters, the rest as '?'.
void eInsertUtf8Text(const std::string& text);
// Whether UTF-8 text holds a character that only a two-byte word can keep.
bool HasTwoByteCharacters(const std::string& text);
// Copies the edited selection: plain text and, with withExpression 1, the expression flavour;
// as a picture; a selection of one embedded picture always as that picture.
void eDoCopy(uint8_t cut, uint8_t asPicture, int32_t withExpression);
