// The rows of the command and preference dialogs: platform messages, fonts, the numbering of
// matrix entries, tables and differential equations, integral tables, the preference dialogs,
// the notebook information and the choice of graph variables.
#include <cstddef>
#include <string>

#include "app/dialog_row_steps.h"
#include "app/dialog_runner.h"
#include "expr/tree_ops.h"
#include "notebook/dialog_seams.h"
#include "notebook/file_head.h"
#include "commands/pref_commands.h"
#include "notebook/notebook.h"
#include "notebook/session.h"
#include "platform/dialog_engine.h"
#include "platform/dialog_items.h"
#include "platform/list_box.h"

using namespace dialog_rows;

// Describes the command and preference dialogs as table rows and offers one typed function per
// dialog that runs its row by id. AddCommandDialogRows appends the rows; their steps tie item
// numbers to byte offsets in the dialog's answers record, so a row, its record type and its
// wrapper must change together. Work owned by other modules is reached through the DialogSeams
// hooks, read when a callback runs, and rows that use such hooks carry a ready test for them.
// InitGNIDialog fills the notebook information from the notebook in its record, with an empty name
// and header when that is null.
void InitGNIDialog(void* record) {
  const Notebook* nb = static_cast<GetNotebookInfoAnswers*>(record)->notebook;
  oSetDText(3, nb ? NotebookInfoFileName(*nb).c_str() : "");
  oSetDText(5, nb ? NotebookInfoHeader(*nb).c_str() : "");
  // Without a notebook the counting still goes ahead, on a null theory, because items 9 and 10
  // hold format patterns that have to be replaced in either case.
  const NotebookCounts c = cntm(nb ? nb->mainTheory : nullptr);
  // The items' own texts are the formats.
  const std::string counts = oGetDText(9);
  // The pairs fill the places of the format in order; a null text means the number is used. The
  // statement count is shown one lower than counted: 13 counted statements appear as 12.
  oSetDText(9, oFillDialogFormat(counts, {{nullptr, c.statements - 1},
                                          {nullptr, c.comments},
                                          {nullptr, c.rules},
                                          {nullptr, c.names},
                                          {nullptr, c.objects}})
                   .c_str());
  // Copied into a string first, so the format no longer depends on the item whose text is about to
  // be replaced.
  const std::string theories = oGetDText(10);
  oSetDText(10, oFillDialogFormat(theories, {{nullptr, c.theories}, {nullptr, c.graphs2D}, {nullptr, c.graphs3D}})
                    .c_str());
  const std::string version = oGetDText(12);
  // The pair below carries only a pointer, so the text is kept in a named string that outlives the
  // filling of the format. Here the text is given and the number is 0, the reverse of the count
  // pairs above.
  const std::string old = OldProgramVersionText(GetOldAppNumber(nb));
  oSetDText(12, oFillDialogFormat(version, {{old.c_str(), 0}}).c_str());
}

namespace {

// Makes a row without set-up steps; callers whose dialog has items to fill assign setup
// afterwards. ok and cancel are item numbers, -1 for none, and hits pairs an ending item with the
// status returned. The item number and the status are independent: {{2, 1}, {1, 0}} ends with 1 on
// item 2 and with 0 on item 1.
oDialogRow Row(int16_t id, const char* name, int16_t ok, int16_t cancel,
               std::vector<std::pair<int16_t, int32_t>> hits) {
  oDialogRow r;
  r.id = id;
  r.name = name;
  r.ok = ok;
  r.cancel = cancel;
  r.hits = std::move(hits);
  return r;
}

// A plain OK (1) / Cancel (2) row.
oDialogRow OkCancel(int16_t id, const char* name) { return Row(id, name, 1, 2, {{1, 1}, {2, 0}}); }

// Adapts the argument order: a widget's draw function gets the widget first, while the hook wants
// the row first.
void drawGraphVarLabel(oDlgWidget* w, int32_t row) { DialogSeams().DrawGraphVarLabel(row, w); }

// One row builder for two to six graph variables. Each variable takes three consecutive items from
// 6 on: label, list and check box. Variable k = 1 therefore has items 9, 10 and 11, and with N = 6
// the last one, k = 5, has 21, 22 and 23. The dialog's item numbering must keep this pattern.
template <int N>
oDialogRow GraphVarDialogRow(int16_t id, const char* name) {
  using A = GraphVarAnswers<N>;
  oDialogRow r = OkCancel(id, name);
  r.setup = {Widget(3, offsetof(A, widget))};
  for (int32_t k = 0; k < N; ++k) {
    // Byte offset of rows[k] within the answers; adding a field's offset inside GraphVarRow then
    // gives that field's place in the whole record.
    const size_t row = offsetof(A, rows) + sizeof(::GraphVarRow) * static_cast<size_t>(k);
    const auto item = static_cast<int16_t>(6 + 3 * k);
    r.setup.push_back(Widget(item, static_cast<int32_t>(row + offsetof(::GraphVarRow, label)),
                             drawGraphVarLabel, k));
    // k is captured by value because the list is made when the dialog opens, long after this loop
    // has ended. The parameter called list is the item number, as in the other list makers.
    r.setup.push_back(List(static_cast<int16_t>(item + 1),
                           static_cast<int32_t>(row + offsetof(::GraphVarRow, row)),
                           static_cast<int32_t>(row + offsetof(::GraphVarRow, list)),
                           [k](int32_t list, void*) { return DialogSeams().InitGraphVarListBox(list, k); }));
    r.setup.push_back(Check(static_cast<int16_t>(item + 2), static_cast<int32_t>(row + offsetof(::GraphVarRow, chosen))));
    // A click on a check box hands over its variable and the number of variables, so the hook can
    // settle the boxes of the whole group together.
    r.actions.push_back({static_cast<int16_t>(item + 2), [k](int32_t) { DialogSeams().gnvUpdateChecks(k, N); }});
  }
  // Last in the set-up, after the steps for the lists and checks, so the hook starts from filled
  // items. It is called as if the box of variable 0 had been clicked.
  r.setup.push_back(Init([] { DialogSeams().gnvUpdateChecks(0, N); }));
  // All three hooks are called without a test of their own in the callbacks above, so the row
  // counts as ready only when each of them is set.
  r.ready = [] {
    const oDialogSeams& s = DialogSeams();
    return s.InitGraphVarListBox && s.DrawGraphVarLabel && s.gnvUpdateChecks;
  };
  return r;
}

}  // namespace

// Called by makeRows while the one static table is built, so nothing here may call a hook
// directly: hooks are looked up inside the lambdas, and one set after the table was built still
// takes effect. Ids that are skipped here, such as 802 to 804 and 813 to 822, belong to rows of
// dialog_rows.cpp.
void AddCommandDialogRows(std::vector<oDialogRow>& rows) {
  // No OK item, no Cancel item and no hits: unlike the rows below, this one names no item that
  // would end the dialog with a status.
  rows.push_back(Row(800, "DomNowPrintingDialog", -1, -1, {}));
  rows.push_back(Row(801, "DomNotPPCDialog", 1, -1, {{1, 1}}));
  // OK is item 2 and Cancel item 1 here, the reverse of OkCancel; the statuses are still 1 and 0.
  rows.push_back(Row(805, "DomZUDAskLaunchDialog", 2, 1, {{2, 1}, {1, 0}}));
  {
    oDialogRow r = Row(807, "DoWebSurfErrorDialog", 4, -1, {{4, 1}});
    // The offset comes from TextAnswers while the wrapper takes WebSurfErrorAnswers, so the text
    // must sit at the same place in both. Rows 840 and 850 rely on the same thing for their own
    // record types.
    r.setup = {Text(3, offsetof(TextAnswers, text))};
    rows.push_back(r);
  }
  {
    // Item 19 ends the dialog as well, with 100, which lets the caller tell it from OK (1) and
    // Cancel (0).
    oDialogRow r = Row(808, "DoFSSDialog", 1, 2, {{1, 1}, {2, 0}, {19, 100}});
    r.setup = {List(5, offsetof(FSSAnswers, familyRow), offsetof(FSSAnswers, familyList),
                    [](int32_t item, void* record) {
                      // The list needs the family held in the record. The cast is right only
                      // because DoFSSDialog accepts nothing but an FSSAnswers.
                      return oListFamilies(item, static_cast<FSSAnswers*>(record)->family);
                    }),
               Check(6, offsetof(FSSAnswers, keepFamilies)),
               Radio(7, 9, offsetof(FSSAnswers, sizeMode)),
               Text(10, offsetof(FSSAnswers, size)),
               Popup(14, 192, offsetof(FSSAnswers, bold), offsetof(FSSAnswers, boldPopup)),
               Popup(16, 193, offsetof(FSSAnswers, italic), offsetof(FSSAnswers, italicPopup)),
               Popup(18, 192, offsetof(FSSAnswers, underline), offsetof(FSSAnswers, underlinePopup)),
               Popup(21, 192, offsetof(FSSAnswers, squeeze), offsetof(FSSAnswers, squeezePopup)),
               Init([] { DialogSeams().SetupFSS(); })};
    // A family chosen in the list and "each font as it is" exclude each other.
    r.listClicked = [](int32_t) { oSetCheck(6, 0); };
    r.listDoubleEnds = true;
    // The other half of the exclusion: -1 takes the selection out of the family list, which is
    // then repainted. The box is set to 1 rather than toggled, so a second click leaves it on and
    // only a click in the list turns it off. When item 5 has no list, the box is still set.
    r.actions = {{6, [](int32_t) {
                    if (oListBox* list = oListBoxOnItem(5)) {
                      list->setValue(-1);
                      list->repaint();
                    }
                    oSetCheck(6, 1);
                  }}};
    // The cast makes the lambda return a bool instead of the hook itself; the tests that join
    // several hooks get a bool from && already.
    r.ready = [] { return static_cast<bool>(DialogSeams().SetupFSS); };
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(809, "DoFSSAuxDialog", 2, 3, {{2, 1}, {3, 0}});
    // All four popups share menu 192, as bold, underline and squeeze do in row 808, so a change to
    // that menu alters the choices of both dialogs. Each popup still has its own value and popup
    // slot.
    r.setup = {Popup(5, 192, offsetof(FSSAuxAnswers, outline), offsetof(FSSAuxAnswers, outlinePopup)),
               Popup(7, 192, offsetof(FSSAuxAnswers, shadow), offsetof(FSSAuxAnswers, shadowPopup)),
               Popup(9, 192, offsetof(FSSAuxAnswers, condensed), offsetof(FSSAuxAnswers, condensedPopup)),
               Popup(11, 192, offsetof(FSSAuxAnswers, extended), offsetof(FSSAuxAnswers, extendedPopup))};
    rows.push_back(r);
  }
  rows.push_back(Row(810, "DoProcessFontDialog", 1, -1, {{1, 1}}));
  {
    oDialogRow r = Row(811, "DoFontProblemDialog", 1, -1, {{1, 1}});
    // SetupFontProblemInfo is called directly and not through DialogSeams, so this row needs no
    // ready test.
    r.setup = {Check(7, offsetof(FontProblemAnswers, useSubstitute)),
               Check(8, offsetof(FontProblemAnswers, dontWarn)), Init(SetupFontProblemInfo)};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(812, "DoInsertIJDialog");
    r.setup = {Radio(3, 7, offsetof(InsertIJAnswers, direction)),
               Popup(9, 194, offsetof(InsertIJAnswers, depth), offsetof(InsertIJAnswers, depthPopup)),
               Text(11, offsetof(InsertIJAnswers, start))};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(823, "DoNewTableDialog");
    r.setup = {Radio(5, 6, offsetof(NewTableAnswers, radio)),
               Check(7, offsetof(NewTableAnswers, asGraph)),
               Widget(9, offsetof(NewTableAnswers, widget)),
               List(11, offsetof(NewTableAnswers, varRow), offsetof(NewTableAnswers, varList),
                    [](int32_t item, void*) { return DialogSeams().InitNTBox(item); }),
               Text(13, offsetof(NewTableAnswers, from)), Text(15, offsetof(NewTableAnswers, to)),
               Text(17, offsetof(NewTableAnswers, step)), Text(20, offsetof(NewTableAnswers, separation))};
    // One handler serves from, to and step; the item number passed on tells the hook which of them
    // was edited. The separation in item 20 has a hook of its own, which needs no item.
    for (int16_t item : {13, 15, 17})
      r.actions.push_back({item, [](int32_t hit) { DialogSeams().NTRecalcIncr(hit); }});
    r.actions.push_back({20, [](int32_t) { DialogSeams().NTChangeSeparation(); }});
    r.listDoubleEnds = true;
    r.ready = [] {
      const oDialogSeams& s = DialogSeams();
      return s.InitNTBox && s.NTRecalcIncr && s.NTChangeSeparation;
    };
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(824, "DoODEIndepDialog");
    r.setup = {Popup(5, 195, offsetof(ODEIndepAnswers, algorithm), offsetof(ODEIndepAnswers, algorithmPopup)),
               Widget(6, offsetof(ODEIndepAnswers, widget)),
               Text(8, offsetof(ODEIndepAnswers, from)), Text(10, offsetof(ODEIndepAnswers, to)),
               Text(12, offsetof(ODEIndepAnswers, points)), Text(15, offsetof(ODEIndepAnswers, step))};
    // Points and step depend on each other once the range is given, so they go to different hooks:
    // an edit of from, to or step calls ODERecalcNPoints, and an edit of points calls
    // ODERecalcIncr. Sending item 12 through this loop as well would mix the two directions.
    for (int16_t item : {8, 10, 15})
      r.actions.push_back({item, [](int32_t hit) { DialogSeams().ODERecalcNPoints(hit); }});
    r.actions.push_back({12, [](int32_t) { DialogSeams().ODERecalcIncr(); }});
    r.ready = [] { return DialogSeams().ODERecalcNPoints && DialogSeams().ODERecalcIncr; };
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(825, "DoODEDepDialog");
    r.setup = {Widget(3, offsetof(ODEDepAnswers, widget)), Text(5, offsetof(ODEDepAnswers, initial))};
    rows.push_back(r);
  }
  // Item 1 ends the dialog with 1 although no OK item is named; only Cancel has its role set. Row
  // 828 below for reloading works alike.
  rows.push_back(Row(826, "DoLoadIntTablesDialog", -1, 2, {{1, 1}, {2, 0}}));
  rows.push_back(Row(827, "DoReLoadIntTablesDialog", -1, 2, {{1, 1}, {2, 0}}));
  {
    oDialogRow r = OkCancel(829, "DoExprFontDialog");
    // Unlike most list makers here, this one passes the record on, since InitExprFontListBox takes
    // it as its second argument.
    r.setup = {List(5, offsetof(ExprFontAnswers, familyRow), offsetof(ExprFontAnswers, familyList),
                    [](int32_t item, void* record) { return InitExprFontListBox(item, record); }),
               Text(7, offsetof(ExprFontAnswers, mainSize)), Text(9, offsetof(ExprFontAnswers, smallSize)),
               Text(11, offsetof(ExprFontAnswers, tinySize)), Check(12, offsetof(ExprFontAnswers, italicNames))};
    // The main, small and tiny sizes share one handler, which learns from the item number which of
    // the three was edited.
    for (int16_t item : {7, 9, 11})
      r.actions.push_back({item, [](int32_t hit) { AdjustExprFontSizeProgression(hit); }});
    r.listDoubleEnds = true;
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(834, "DoNewGraphPrefsDialog");
    r.setup = {Popup(5, 228, offsetof(NewGraphPrefsAnswers, colour), offsetof(NewGraphPrefsAnswers, colourPopup)),
               Check(6, offsetof(NewGraphPrefsAnswers, axes))};
    r.actions = {{5, [](int32_t) { ngpPopup(); }}};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(835, "DoGrSavPrefsDialog");
    r.setup = {Popup(8, 245, offsetof(GrSavPrefsAnswers, saving), offsetof(GrSavPrefsAnswers, savingPopup))};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(836, "DoGraphPrefsDialog");
    const int16_t items[] = {4, 5, 6, 8, 9, 10};
    // Item numbers skip 7, but the checks are packed: entry i lies i bytes after the start, so
    // item 8, at i = 3, uses byte 3. This holds only while the elements of checks are one byte
    // each, and the bound 6 must follow the length of items.
    for (size_t i = 0; i < 6; ++i)
      r.setup.push_back(Check(items[i], static_cast<int32_t>(offsetof(GraphPrefsAnswers, checks) + i)));
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(837, "DoCommentPrefsDialog", 13, 14, {{13, 1}, {14, 0}});
    // Order matters: the first Init reads the radio group back with oGetRadio, so it has to follow
    // the Radio step that sets the group from the record. Otherwise the ruler would start with a
    // unit other than the stored one.
    r.setup = {Check(1, offsetof(CommentPrefsAnswers, showComments)),
               Text(3, offsetof(CommentPrefsAnswers, width)),
               Radio(5, 8, offsetof(CommentPrefsAnswers, unit)),
               Check(10, offsetof(CommentPrefsAnswers, wrap)),
               Check(11, offsetof(CommentPrefsAnswers, ruler)),
               Check(12, offsetof(CommentPrefsAnswers, quotes)),
               Init([] { SetCommentRulerUnit(oGetRadio(5, 8)); }),
               // Comments always show and smart quotes are not offered: those items only say so.
               Init([] {
                 oEnableDItem(1, 0);
                 oEnableDItem(12, 0);
               })};
    // Subtracting 5 turns items 5 to 8 into units 0 to 3; a click on item 7 gives unit 2.
    for (int16_t item = 5; item <= 8; ++item)
      r.actions.push_back({item, [](int32_t hit) { RulerUnitChange(hit - 5); }});
    // Wrapping to the window cannot be switched off.
    r.actions.push_back({10, [](int32_t) { oSetCheck(10, 1); }});
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(838, "DoArbitraryNamesDialog");
    // Each of the three lists keeps a chosen row and a list pointer of its own. The lambdas drop
    // the record because these makers take only the item.
    r.setup = {List(3, offsetof(ArbitraryNamesAnswers, realRow), offsetof(ArbitraryNamesAnswers, realList),
                    [](int32_t item, void*) { return InitRealCmplxList(item); }),
               List(4, offsetof(ArbitraryNamesAnswers, integerRow), offsetof(ArbitraryNamesAnswers, integerList),
                    [](int32_t item, void*) { return InitIntegerList(item); }),
               List(5, offsetof(ArbitraryNamesAnswers, variableRow), offsetof(ArbitraryNamesAnswers, variableList),
                    [](int32_t item, void*) { return InitVariableList(item); }),
               Text(6, offsetof(ArbitraryNamesAnswers, prefix))};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(839, "DoNPrintPrefsDialog");
    r.setup = {Text(3, offsetof(NPrintPrefsAnswers, header)),
               Popup(6, 242, offsetof(NPrintPrefsAnswers, nameMethod), offsetof(NPrintPrefsAnswers, nameMethodPopup)),
               Popup(7, 241, offsetof(NPrintPrefsAnswers, embedding), offsetof(NPrintPrefsAnswers, embeddingPopup)),
               Check(9, offsetof(NPrintPrefsAnswers, colourComments)),
               Radio(18, 19, offsetof(NPrintPrefsAnswers, widePages))};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(840, "DoNPrintPrefsBDialog");
    r.setup = {Text(3, offsetof(TextAnswers, text))};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(841, "DoNumIntPrefsDialog");
    // The three tolerances are texts lying end to end in one array, kDialogTextSize bytes apart:
    // item 6 starts at the array, item 8 one text further and item 10 two texts further. The
    // stride must equal the size of an element.
    r.setup = {Text(6, offsetof(NumIntPrefsAnswers, tolerances)),
               Text(8, static_cast<int32_t>(offsetof(NumIntPrefsAnswers, tolerances) + kDialogTextSize)),
               Text(10, static_cast<int32_t>(offsetof(NumIntPrefsAnswers, tolerances) + 2 * kDialogTextSize)),
               Popup(12, 243, offsetof(NumIntPrefsAnswers, minimum), offsetof(NumIntPrefsAnswers, minimumPopup)),
               Popup(14, 244, offsetof(NumIntPrefsAnswers, maximum), offsetof(NumIntPrefsAnswers, maximumPopup))};
    // The fields are told apart by 1, 2 and 4, single bits and not a running number, so the third
    // passes 4 and not 3.
    r.actions = {{6, [](int32_t) { NIEpsilonType(1); }},
                 {8, [](int32_t) { NIEpsilonType(2); }},
                 {10, [](int32_t) { NIEpsilonType(4); }}};
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(842, "DoEnterKeyPrefsDialog", 2, 1, {{2, 1}, {1, 0}});
    using A = EnterKeyPrefsAnswers;
    // The four key combinations share menu 239 and so offer the same choices, each stored in its
    // own field.
    r.setup = {Popup(5, 239, offsetof(A, returnKey), offsetof(A, returnPopup)),
               Popup(7, 239, offsetof(A, enterKey), offsetof(A, enterPopup)),
               Popup(9, 239, offsetof(A, shiftReturnKey), offsetof(A, shiftReturnPopup)),
               Popup(11, 239, offsetof(A, shiftEnterKey), offsetof(A, shiftEnterPopup)),
               Check(12, offsetof(A, flags))};
    rows.push_back(r);
  }
  rows.push_back(OkCancel(845, "DoConfirmRevertDialog"));
  {
    oDialogRow r = OkCancel(847, "DoPrintWideDialog");
    r.setup = {Init([] { DialogSeams().InitPrintWide(); })};
    // The set-up step calls InitPrintWide without testing it, so this test has to come first.
    r.ready = [] { return static_cast<bool>(DialogSeams().InitPrintWide); };
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(848, "DoSaveAsHTMLDialog", 8, 9, {{8, 1}, {9, 0}});
    r.setup = {Text(2, offsetof(SaveAsHTMLAnswers, title)), Text(5, offsetof(SaveAsHTMLAnswers, paragraph))};
    rows.push_back(r);
  }
  {
    oDialogRow r = Row(849, "DoGetNotebookInfoDialog", 1, -1, {{1, 1}});
    // InitGNIDialog reads the notebook from the record, so the caller must store it there before
    // running the dialog; a null pointer there is accepted.
    r.setup = {InitFromRecord(InitGNIDialog)};
    rows.push_back(r);
  }
  {
    oDialogRow r = OkCancel(850, "DoTagTextDialog");
    r.setup = {Text(5, offsetof(TextAnswers, text))};
    rows.push_back(r);
  }
  // The template argument, the id and the wrapper's record type must agree, because the offsets
  // depend on N. The id is 849 + N: four variables use row 853.
  rows.push_back(GraphVarDialogRow<2>(851, "DoGraphVar2Dialog"));
  rows.push_back(GraphVarDialogRow<3>(852, "DoGraphVar3Dialog"));
  rows.push_back(GraphVarDialogRow<4>(853, "DoGraphVar4Dialog"));
  rows.push_back(GraphVarDialogRow<5>(854, "DoGraphVar5Dialog"));
  rows.push_back(GraphVarDialogRow<6>(855, "DoGraphVar6Dialog"));
}

// ---- the wrappers ----
int32_t DomNowPrintingDialog(NowPrintingAnswers* a) { return oRunDialog(800, a); }
// The typed parameter of each wrapper is what ties a record to the offsets of its row; calling
// oRunDialog with an id and some other record would read and write the wrong fields. The result is
// the status given by the row's hits.
int32_t DomNotPPCDialog(NotPPCAnswers* a) { return oRunDialog(801, a); }
int32_t DomZUDAskLaunchDialog(ZUDAskLaunchAnswers* a) { return oRunDialog(805, a); }
int32_t DoWebSurfErrorDialog(WebSurfErrorAnswers* a) { return oRunDialog(807, a); }
int32_t DoFSSDialog(FSSAnswers* a) { return oRunDialog(808, a); }
int32_t DoFSSAuxDialog(FSSAuxAnswers* a) { return oRunDialog(809, a); }
int32_t DoProcessFontDialog(ProcessFontAnswers* a) { return oRunDialog(810, a); }
int32_t DoFontProblemDialog(FontProblemAnswers* a) { return oRunDialog(811, a); }
int32_t DoInsertIJDialog(InsertIJAnswers* a) { return oRunDialog(812, a); }
int32_t DoNewTableDialog(NewTableAnswers* a) { return oRunDialog(823, a); }
int32_t DoODEIndepDialog(ODEIndepAnswers* a) { return oRunDialog(824, a); }
int32_t DoODEDepDialog(ODEDepAnswers* a) { return oRunDialog(825, a); }
int32_t DoLoadIntTablesDialog(LoadIntTablesAnswers* a) { return oRunDialog(826, a); }
int32_t DoReLoadIntTablesDialog(ReLoadIntTablesAnswers* a) { return oRunDialog(827, a); }
int32_t DoExprFontDialog(ExprFontAnswers* a) { return oRunDialog(829, a); }
int32_t DoNewGraphPrefsDialog(NewGraphPrefsAnswers* a) { return oRunDialog(834, a); }
int32_t DoGrSavPrefsDialog(GrSavPrefsAnswers* a) { return oRunDialog(835, a); }
int32_t DoGraphPrefsDialog(GraphPrefsAnswers* a) { return oRunDialog(836, a); }
int32_t DoCommentPrefsDialog(CommentPrefsAnswers* a) { return oRunDialog(837, a); }
int32_t DoArbitraryNamesDialog(ArbitraryNamesAnswers* a) { return oRunDialog(838, a); }
int32_t DoNPrintPrefsDialog(NPrintPrefsAnswers* a) { return oRunDialog(839, a); }
int32_t DoNPrintPrefsBDialog(NPrintPrefsBAnswers* a) { return oRunDialog(840, a); }
int32_t DoNumIntPrefsDialog(NumIntPrefsAnswers* a) { return oRunDialog(841, a); }
int32_t DoEnterKeyPrefsDialog(EnterKeyPrefsAnswers* a) { return oRunDialog(842, a); }
int32_t DoConfirmRevertDialog(ConfirmRevertAnswers* a) { return oRunDialog(845, a); }
int32_t DoPrintWideDialog(PrintWideAnswers* a) { return oRunDialog(847, a); }
int32_t DoSaveAsHTMLDialog(SaveAsHTMLAnswers* a) { return oRunDialog(848, a); }
int32_t DoGetNotebookInfoDialog(GetNotebookInfoAnswers* a) { return oRunDialog(849, a); }
int32_t DoTagTextDialog(TagTextAnswers* a) { return oRunDialog(850, a); }
// The number in GraphVarAnswers must match the GraphVarDialogRow that was added under the same id.
int32_t DoGraphVar2Dialog(GraphVarAnswers<2>* a) { return oRunDialog(851, a); }
int32_t DoGraphVar3Dialog(GraphVarAnswers<3>* a) { return oRunDialog(852, a); }
int32_t DoGraphVar4Dialog(GraphVarAnswers<4>* a) { return oRunDialog(853, a); }
int32_t DoGraphVar5Dialog(GraphVarAnswers<5>* a) { return oRunDialog(854, a); }
int32_t DoGraphVar6Dialog(GraphVarAnswers<6>* a) { return oRunDialog(855, a); }
