// The web-page commands: Save as Web Page (the notebook saved beside a page that shows its
// statements as pictures and embeds it), Copy As > Web Page Text (the selection as the page's
// markup) and the copy of the embedding tag alone.
#include "commands/web_page_commands.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "commands/clipboard_commands.h"
#include "core/charset.h"
#include "core/effects.h"
#include "core/errors.h"
#include "core/file_streams.h"
#include "core/file_types.h"
#include "core/memory.h"
#include "core/messages.h"
#include "editor/echar.h"
#include "editor/ematrix.h"
#include "editor/esize.h"
#include "editor/estring.h"
#include "editor/eword.h"
#include "expr/kinds.h"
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
#include "typeset/color.h"
#include "typeset/display_metrics.h"

namespace {


// The document window the command's event came from.
FileView* FrontFileView(const CommandContext& ctx) { return dynamic_cast<FileView*>(ctx.view); }

// The comment's plain text in UTF-8: its two-byte words hold characters the program's set has
// not, and their raw bytes (zero bytes among them) would corrupt the page.
// The words' text reads only their type styles, which are the process's: it is formatted on a
// context of its own over them, whichever window is in front.
std::string CommentText(Obj** comment) {
  CommentData* d = CommentOf(comment);
  eExpr* text = d && d->text ? d->text->get(0) : nullptr;
  if (!text) return {};
  const DrawContext styles(TheDisplayStyle);
  return FormatAsPlainUtf8(styles, text, oColor{255, 255, 255, 255}, 1);
}

// Mathematics as a person types it (UTF-8), on one line: names in their own letters, numbers as
// shown, no parentheses the reader does not need. A statement's expressions (statement), or the
// one expression node.
std::string ReadersText(Obj** node, bool statement) {
  oOStringStream text;
  NotebookWriter out(&text);
  out.lineBreakAt = INT32_MAX;
  out.displayedDigits = 1;
  out.forReaders = 1;
  const int32_t first = FirstSubObj(node), n = (*node)->count;
  if (!statement)
    PutObj(out, node, 0);
  else if (n - first == 1)
    PutObj(out, SubObj(node, first), 0);
  else
    txAllSubs(out, node);
  return oMacRomanToUtf8(text.text);
}
std::string TypedText(Obj** statement) { return ReadersText(statement, true); }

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

// A graph's picture in a sentence: what it plots, each plot's expression as typed ("A graph of
// y=sin(x); x^2+y^2=1"), cases entered.
void CollectPlots(Obj** t, std::string& plots) {
  oCheckStack();
  for (int32_t i = FirstProp(t); i < (*t)->count; ++i) {
    Obj** s = SubObj(t, i);
    if (!s) continue;
    if ((*s)->type == oKind::CaseTheory) {
      CollectPlots(s, plots);
      continue;
    }
    if (!IsPlot(s) || FirstSubObj(s) >= (*s)->count || !SubObj(s, FirstSubObj(s))) continue;
    std::string text;
    if (oCatchError([&] { text = ReadersText(SubObj(s, FirstSubObj(s)), false); }) != 0) oDropError();
    if (!text.empty()) plots += (plots.empty() ? "" : "; ") + text;
  }
}

std::string GraphText(Obj** graph) {
  std::string plots;
  CollectPlots(graph, plots);
  const char* text = oGetString(plots.empty() ? kMsgGraphPicture : kMsgGraphOf);
  std::string sentence = oMacRomanToUtf8(text ? text : "");
  if (const size_t at = sentence.find("%s"); at != std::string::npos) sentence.replace(at, 2, plots);
  return sentence;
}

// The text of a shown row for readers of its picture: a comment's text, a case's statements in
// turn, a statement's mathematics as typed; nothing for what has no text.
std::string RowText(Obj** row) {
  if ((*row)->type == oKind::Comment) return CommentText(row);
  if ((*row)->type == oKind::Graph2D || (*row)->type == oKind::Graph3D) return GraphText(row);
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

// A comment as page markup: its words as text in their family, size, face and colour, blanks
// and tabs as blanks, the lines of a ruled comment as line breaks, and everything else (math
// templates, matrices, pictures) as a picture of the page's folder whose alternative is the
// math as plain text. The screen draws no underline, so none is written either.
class CommentMarkup {
 public:
  CommentMarkup(const std::string& folder, bool write, int32_t* pictures)
      : folder_(folder), write_(write), pictures_(pictures) {}
  std::string html;

  void walk(eExpr* e) {
    oCheckStack();
    if (e == nullptr) return;
    if (e->isWord()) {
      word(static_cast<eWord*>(e));
    } else if (auto* p = dynamic_cast<ePseudo*>(e); p && (p->isSpace() || p->isTab())) {
      html += ' ';
    } else if (e->isDxMatrix()) {
      // Ruled lines and fields of a comment's text.
      auto* m = static_cast<eMatrix*>(e);
      for (int32_t r = 0; r < m->rows; ++r) {
        if (r > 0) {
          close();
          html += "<br>";
        }
        for (int32_t c = 0; c < m->columns; ++c) {
          if (c > 0) html += ' ';
          walk(m->getMat(r, c));
        }
      }
    } else if (e->isString() && !e->isTemplate()) {
      for (int32_t i = 0; i < e->count; ++i) walk(e->get(i));
    } else {
      math(e);
    }
  }

 private:
  void word(eWord* w) {
    const std::string text = FormatAsPlainUtf8(styles_, w, oColor{255, 255, 255, 255}, 1);
    if (text.empty()) return;
    const tsts saved = LocalTypeStyle;
    SetLocalTypeStyle(styles_, w);
    tsts style{};
    w->effectiveStyle(styles_, &style);
    LocalTypeStyle = saved;
    std::string css;
    const std::string family(style.family, strnlen(style.family, sizeof style.family));
    // A symbol font's characters come as their Unicode characters: any font shows them.
    if (!family.empty() && family[0] != '*' && family[0] != '?' && family.compare(0, 6, "Symbol") != 0 &&
        family.compare(0, 6, "Qurfet") != 0) {
      std::string name;
      for (char c : family)
        if (c != '\'' && c != '\\' && c != ';') name += c;
      css += "font-family: '" + HTMLText(name) + "'; ";
    }
    if (style.size > 0 && style.size < 1000) css += "font-size: " + std::to_string(style.size) + "pt; ";
    if (style.bold == 1) css += "font-weight: bold; ";
    if (style.italic == 1) css += "font-style: italic; ";
    if (w->color != 0) {
      oColor c{};
      ByteToColor(w->color, &c);
      char rgb[32];
      std::snprintf(rgb, sizeof rgb, "color: #%02X%02X%02X; ", c.red, c.green, c.blue);
      css += rgb;
    }
    if (!css.empty()) css.pop_back();
    std::string shown = text;
    for (char& c : shown)
      if (c == '\r') c = '\n';
    // Words of one style share one span, with the blanks between them.
    if (css != open_) {
      close();
      if (!css.empty()) html += "<span style=\"" + css + "\">";
      open_ = css;
    }
    html += HTMLTextUtf8(shown);
  }

 public:
  // Ends the span of the words last written.
  void close() {
    if (!open_.empty()) html += "</span>";
    open_.clear();
  }

 private:

  void math(eExpr* e) {
    close();
    // Without a folder for pictures (markup copied, not saved) the math is its text.
    auto& picture = folder_.empty() ? noPicture_ : WebPageHooks().mathPicture;
    std::string alt = FormatAsPlainUtf8(styles_, e, oColor{255, 255, 255, 255}, 1);
    for (char& c : alt)
      if (c == '\r' || c == '\n') c = ' ';
    if (!picture) {
      html += HTMLTextUtf8(alt);
      return;
    }
    char name[32];
    std::snprintf(name, sizeof name, "math-%03d.png", static_cast<int>(++*pictures_));
    const WebPagePicture p = picture(e, folder_, name, write_);
    html += "<img src=\"" + EscapeFileName(WebPictureFolder(base())) + "/" + name + "\" width=\"" +
            std::to_string(p.width) + "\" height=\"" + std::to_string(p.height) + "\" style=\"vertical-align: -" +
            std::to_string(p.descent) + "pt\" alt=\"" + HTMLTextUtf8(alt) + "\">";
  }

  // The base of the page's names: the folder's name without its "_files".
  std::string base() const {
    const size_t slash = folder_.rfind('/');
    std::string name = slash == std::string::npos ? folder_ : folder_.substr(slash + 1);
    const std::string ending = WebPictureFolder("");
    if (name.size() >= ending.size()) name.resize(name.size() - ending.size());
    return name;
  }

  std::string folder_;
  const decltype(oWebPageHooks::mathPicture) noPicture_;
  bool write_;
  int32_t* pictures_;
  std::string open_;  // the style of the open span, empty when none is open
  // The words' type styles are the process's: the markup reads them on a context of its own.
  DrawContext styles_{TheDisplayStyle};
};

std::string CommentHTML(Obj** comment, const std::string& folder, bool write, int32_t* pictures) {
  CommentData* d = CommentOf(comment);
  eExpr* text = d && d->text ? d->text->get(0) : nullptr;
  if (!text) return {};
  CommentMarkup markup(folder, write, pictures);
  markup.walk(text);
  markup.close();
  return markup.html;
}

void TheorySize(Obj** theory, int32_t* width, int32_t* height) {
  *width = theory ? ObjZone(theory).right - ObjZone(theory).left : 0;
  *height = theory ? ObjZone(theory).bottom - ObjZone(theory).top : 0;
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

std::string PlainTextOf(Obj** node, bool statement) {
  if (statement && (*node)->type == oKind::Comment) return CommentText(node);
  return ReadersText(node, statement);
}

std::vector<std::string> NotebookStatementTexts(Obj** mainTheory) {
  std::vector<std::string> out;
  if (mainTheory) CollectStatements(mainTheory, out);
  return out;
}

std::string NotebookWebPage(Notebook* nb, const std::string& title, const std::string& paragraph,
                            const std::string& fileBase, const std::vector<WebPagePicture>& pictures,
                            const std::string& pictureFolder, bool write) {
  int32_t w = 0, h = 0;
  TheorySize(nb->mainTheory, &w, &h);
  std::vector<WebPageItem> items;
  if (pictures.empty()) {
    for (std::string& text : NotebookStatementTexts(nb->mainTheory)) items.push_back({std::move(text), {}, 0, 0, {}});
  }
  const std::string folder = pictureFolder.empty() ? WebPictureFolder(fileBase) : pictureFolder;
  int32_t math = 0;
  for (const WebPagePicture& p : pictures) {
    if (p.file.empty() && (*p.row)->type == oKind::Comment) {
      std::string html = CommentHTML(p.row, folder, write, &math);
      // An empty comment keeps its place as an empty line.
      items.push_back({{}, {}, 0, 0, html.empty() ? "<br>" : html});
      continue;
    }
    items.push_back({RowText(p.row), p.file, p.width, p.height, {}});
  }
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
                                                    : std::vector<WebPagePicture>{},
                                           pictureFolder, false);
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
  if (pictures) {
    // The rows' pictures, then the comments' math, which the same page names.
    const std::vector<WebPagePicture> drawn = pictures(view->notebook->mainTheory, pictureFolder, true);
    NotebookWebPage(view->notebook, answers.title, answers.paragraph, base, drawn, pictureFolder, true);
  }
  WriteTextFile(pageFile, page);
  WriteTextFile(typeFile, typeLine);
}

std::string WebPageTextOf(Obj** node, bool statement) {
  if (statement && (*node)->type == oKind::Comment) {
    int32_t pictures = 0;
    return "<div class=\"comment\">" + CommentHTML(node, {}, false, &pictures) + "</div>";
  }
  return "<p>" + HTMLTextUtf8(ReadersText(node, statement)) + "</p>";
}

void CopySelAsWebPageText(CommandContext& ctx) { CopySelTexts(ctx, WebPageTextOf); }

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
  CommentCopy().formatAsText = [](eExpr* root, oColor background, uint8_t transparent) {
    const DrawContext styles(TheDisplayStyle);
    return FormatAsPlainUtf8(styles, root, background, transparent);
  };
  RegisterCommand("DoSaveAsHTML", DoSaveAsHTML);
  RegisterCommand("DoCopyHTMLEmbedder", DoCopyHTMLEmbedder);
  RegisterCommand("CopySelAsWebPageText", CopySelAsWebPageText);
}
