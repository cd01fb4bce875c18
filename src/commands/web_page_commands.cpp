// The web-page commands: Save as Web Page (the notebook saved beside a page that shows its
// statements as pictures and embeds it) and Copy As > Web Page Text (the embedding tag alone).
#include "commands/web_page_commands.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/memory.h"
#include "core/messages.h"
#include "editor/estring.h"
#include "expr/obj.h"
#include "expr/tree_ops.h"
#include "formats/text_generation.h"
#include "formats/web_page.h"
#include "notebook/command_registry.h"
#include "notebook/comment_editing.h"
#include "notebook/comments.h"
#include "notebook/dialog_seams.h"
#include "notebook/file_view.h"
#include "notebook/infix_text.h"
#include "notebook/notebook.h"
#include "platform/pasteboard.h"

namespace {


// The document window the command's event came from.
FileView* FrontFileView(const CommandContext& ctx) { return dynamic_cast<FileView*>(ctx.view); }

// The comment's plain text in UTF-8: its two-byte words hold characters the program's set has
// not, and their raw bytes (zero bytes among them) would corrupt the page.
std::string CommentText(Obj** comment) {
  CommentData* d = CommentOf(comment);
  eExpr* text = d && d->text ? d->text->get(0) : nullptr;
  if (!text) return {};
  return FormatAsPlainUtf8(text, oColor{255, 255, 255, 255}, 1);
}

// The statement's expressions as typed text (UTF-8), on one line.
std::string TypedText(Obj** statement) {
  oOStringStream text;
  NotebookWriter out(&text);
  out.lineBreakAt = INT32_MAX;
  out.displayedDigits = 0;
  const int32_t first = FirstSubObj(statement), n = (*statement)->count;
  if (n - first == 1)
    PutObj(out, SubObj(statement, first), 0);
  else
    txAllSubs(out, statement);
  return oMacRomanToUtf8(text.text);
}

void CollectStatements(Obj** theory, std::vector<std::string>& out) {
  oCheckStack();
  for (int32_t i = FirstProp(theory); i < (*theory)->count; ++i) {
    Obj** s = SubObj(theory, i);
    if (!s) continue;
    switch (static_cast<oKind>((*s)->type)) {
      case oKind::Comment: out.push_back(CommentText(s)); break;
      case oKind::Assumption:
      case oKind::Conclusion:
      case oKind::Rule: out.push_back(TypedText(s)); break;
      case oKind::CaseTheory: CollectStatements(s, out); break;
      default: break;  // declarations, graphs, tables and page breaks have no text on the page
    }
  }
}

// The text of a shown row for readers of its picture: a comment's text, a case's statements in
// turn, a statement's mathematics as typed; nothing for what has no text.
std::string RowText(Obj** row) {
  if ((*row)->type == oKind::Comment) return CommentText(row);
  if ((*row)->type == oKind::Graph2D || (*row)->type == oKind::Graph3D) {
    const char* graph = oGetString(kMsgGraphPicture);
    return oMacRomanToUtf8(graph ? graph : "");
  }
  if ((*row)->type == oKind::CaseTheory) {
    std::vector<std::string> texts;
    CollectStatements(row, texts);
    std::string joined;
    for (const std::string& t : texts) joined += (joined.empty() ? "" : "; ") + t;
    return joined;
  }
  std::string text;
  if (oCatchError([&] { text = TypedText(row); }) != 0) oDropError();
  return text;
}

void TheorySize(Obj** theory, int32_t* width, int32_t* height) {
  *width = theory ? (*theory)->zone.right - (*theory)->zone.left : 0;
  *height = theory ? (*theory)->zone.bottom - (*theory)->zone.top : 0;
}

bool HoldsOther(const oFilename& file, const std::string& text) {
  std::ifstream in(file.fullPath(), std::ios::binary);
  if (!in) return false;
  const std::string was((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return was != text;
}

void WriteTextFile(const oFilename& file, const std::string& text) {
  std::unique_ptr<oOFileStream> s(oNewOFileStream(file, false));
  s->putText(text.data(), static_cast<int32_t>(text.size()));
  s.release()->close();  // deletes the stream, also when it raises
}

std::string ToProgramText(const std::string& utf8) {
  std::string out;
  oUtf8ToMacRoman(utf8, out);
  return out;
}

}  // namespace

std::vector<std::string> NotebookStatementTexts(Obj** mainTheory) {
  std::vector<std::string> out;
  if (mainTheory) CollectStatements(mainTheory, out);
  return out;
}

std::string NotebookWebPage(Notebook* nb, const std::string& title, const std::string& paragraph,
                            const std::string& fileBase, const std::vector<WebPagePicture>& pictures) {
  int32_t w = 0, h = 0;
  TheorySize(nb->mainTheory, &w, &h);
  std::vector<WebPageItem> items;
  if (pictures.empty()) {
    for (std::string& text : NotebookStatementTexts(nb->mainTheory)) items.push_back({std::move(text), {}, 0, 0});
  }
  for (const WebPagePicture& p : pictures) items.push_back({RowText(p.row), p.file, p.width, p.height});
  const char* download = oGetString(kMsgDownloadNotebook);
  oOStringStream page;
  WriteHTMLFile(&page, title, fileBase, w, h, paragraph, items, download ? download : "");
  return page.text;
}

void DoSaveAsHTML(CommandContext& ctx) {
  FileView* view = FrontFileView(ctx);
  if (!view || !view->notebook) return;
  oFilename name(view->file.folder(), WebProposedName(view->file.get_CFname()));
  const char* prompt = oGetString(kMsgWebPagePrompt);
  if (!oSaveFileDialog(prompt ? prompt : "", name)) return;
  SaveAsHTMLAnswers answers{};
  if (RunNotebookDialog(kSaveAsHTMLDialog, &answers) != 1) return;
  // The name as typed names the files; only a name that cannot name them changes, and says so.
  const WebPageNames names = WebPageNamesFor(name.get_CFname());
  const std::string& base = names.base;
  if (base.empty()) {
    // A name that is only an ending would save a file called ".vnp".
    oErrorAuxString(ToProgramText(name.get_CFname()).c_str());
    oError(kErrNoWebName);
  }
  if (names.shortened) {
    oErrorAuxString(ToProgramText(base).c_str());
    oInfoDialog(kInfoWebNameShortened);
    oErrorAuxString(nullptr);
  }
  const std::string folder = name.folder();
  const oFilename notebookFile(folder, base + ".vnp");
  const oFilename pageFile(folder, base + ".html");
  const oFilename typeFile(folder, "htaccess");
  const std::string pictureFolder = oFilename(folder, WebPictureFolder(base)).fullPath();
  auto& pictures = WebPageHooks().pictures;
  const std::string page = NotebookWebPage(view->notebook, answers.title, answers.paragraph, base,
                                           pictures ? pictures(view->notebook->mainTheory, pictureFolder, false)
                                                    : std::vector<WebPagePicture>{});
  const std::string typeLine = std::string(kWebTypeLine) + "\n";
  std::string replaced;
  if (HoldsOther(pageFile, page)) replaced += "\xD2" + ToProgramText(pageFile.get_CFname()) + "\xD3";
  if (HoldsOther(typeFile, typeLine)) {
    if (!replaced.empty()) replaced += " and ";
    replaced += "\xD2htaccess\xD3";
  }
  if (!replaced.empty()) {
    const char* format = oGetString(kMsgReplaceWebFiles);
    std::string question = format ? format : "%s";
    if (const size_t at = question.find("%s"); at != std::string::npos) question.replace(at, 2, replaced);
    const int16_t hit = oEffects().alert ? oEffects().alert(kReplaceWebFilesDialog, 0, question.c_str()) : 1;
    if (hit != 1) return;
  }
  if (!view->saveUnderName(notebookFile)) return;
  if (pictures) pictures(view->notebook->mainTheory, pictureFolder, true);
  WriteTextFile(pageFile, page);
  WriteTextFile(typeFile, typeLine);
}

void DoCopyHTMLEmbedder(CommandContext& ctx) {
  FileView* view = FrontFileView(ctx);
  if (!view || !view->notebook) return;
  const std::string name = view->file.get_CFname();
  if (!EndsInVNP(name.c_str())) {
    oErrorAuxString(ToProgramText(name).c_str());
    oInfoDialog(kInfoNotWebNotebook);
    oErrorAuxString(nullptr);
  }
  int32_t w = 0, h = 0;
  TheorySize(view->notebook->mainTheory, &w, &h);
  const std::string tag = CreateHTMLEmbedder(name, w, h);
  if (!oStartToCopy()) {
    oCancelCopy();
    return;
  }
  char* block = static_cast<char*>(oAllocMem(static_cast<int32_t>(tag.size()) + 1));
  std::memcpy(block, tag.c_str(), tag.size() + 1);
  oSetClipboardText(block, static_cast<int32_t>(tag.size()), kFlavourText, 0);
  oFlushCopy();
}

void InstallWebPageCommands() {
  CommentCopy().formatAsText = FormatAsPlainUtf8;
  RegisterCommand("DoSaveAsHTML", DoSaveAsHTML);
  RegisterCommand("DoCopyHTMLEmbedder", DoCopyHTMLEmbedder);
}
