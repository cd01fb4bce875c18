// The dialog functions: one runner executes every dialog from a row of data (its id, OK and
// Cancel items, the items set up from its answers record in order, which hits end it with
// which status, item actions and named initialisers). Each Do...Dialog / Dom...Dialog is a
// one-line wrapper over its row. Records keep the dialog's fields in item order: 32-bit values,
// byte checks, 240-byte texts and the slots of the drawing objects made during set-up (which
// the runner destroys before it returns, so they mean nothing to the caller afterwards).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "commands/name_dialogs.h"
#include "expr/obj.h"
#include "notebook/dialog_seams.h"
#include "platform/dialog_engine.h"
#include "platform/list_box.h"

struct DrawContext;

enum class oSetupKind : uint8_t { Widget, Popup, List, Check, Radio, Text, Init, Disable };

struct oSetupStep {
  oSetupKind kind = oSetupKind::Init;
  int16_t item = 0;
  int16_t last = 0;    // a radio group's last item
  int16_t menu = 0;    // a pop-up's menu
  int32_t value = -1;  // record offset of the value, check or text; -1 none
  int32_t slot = -1;   // record offset of the drawing object's slot; -1 none
  // Widgets: drawn by draw (null: the expression of DialogWidgetObj) with index; a click goes
  // to DoWidgetClick with accept and index when accept is set.
  void (*draw)(oDlgWidget* w, int32_t index) = nullptr;
  int32_t index = 0;
  bool (*accept)(int32_t index) = nullptr;
  // Lists: made by makeList (null: an empty list) from the record.
  std::function<oListBox*(int32_t item, void* record)> makeList;
  // Initialisers: init, or initRecord given the answers record the dialog runs with.
  std::function<void()> init;
  std::function<void(void* record)> initRecord;
};

struct oDialogRow {
  int16_t id = 0;
  const char* name = "";
  int16_t ok = -1, cancel = -1;
  std::vector<oSetupStep> setup;
  std::vector<std::pair<int16_t, int32_t>> hits;  // item -> status
  // Items that act and let the dialog go on.
  std::vector<std::pair<int16_t, std::function<void(int32_t item)>>> actions;
  // A list click that changes the row or is a double click (before a double click ends the
  // dialog with status 1 when listDoubleEnds is set).
  std::function<void(int32_t item)> listClicked;
  bool listDoubleEnds = false;
  // Work done on every turn that brings the dialog no event.
  std::function<void()> idle;
  // False while an initialiser or action the dialog needs is missing: the dialog is not shown
  // and 13134 is raised.
  std::function<bool()> ready;
};

// The row of dialog id, or null.
const oDialogRow* oDialogRowOf(int16_t id);
// Every row (command dialogs and pages).
const std::vector<oDialogRow>& oDialogRows();
// Runs the row's dialog over record and answers its final status; lastHit (optional) receives
// the item that ended it. An error inside closes the dialog, destroys what set-up made and
// reaches the caller's frame.
int32_t oRunDialogRow(const oDialogRow& row, void* record, int16_t* lastHit = nullptr);
int32_t oRunDialog(int16_t id, void* record, int16_t* lastHit = nullptr);
// How many dialogs (alerts included) have been run: a command that ran one has said something.
int32_t oDialogsRun();

// The expression the dialogs' widgets show; set by the command that opens the dialog, which
// owns it.
extern Obj** DialogWidgetObj;
// Draws DialogWidgetObj centred in the port's zone; nothing when it is null.
void DrawDialogWidgetObj(oGraphPort* port);
// A press on a push-button item: accept's answer at once when false; else tracks the press,
// showing the item inverted while the mouse is over it, and sets oDialogStatus to item + 1
// when the button comes up inside.
uint8_t DoWidgetClick(bool (*accept)(int32_t item), oDlgWidget* widget, int32_t item);
// Draws names[index] in the list's row with the active notebook's tiny plain font.
void DrawVarBox(const DrawContext& dc, char** names, oListBox* list, int32_t index);
// The widget being drawn by the runner's repaint, or null.
oDlgWidget* oDrawingWidget();
// Fills "%s" and "%d" of format, in order, from typed arguments: texts and 32-bit numbers.
struct oFormatArg {
  const char* text = nullptr;
  int32_t number = 0;
};
std::string oFillDialogFormat(const std::string& format, const std::vector<oFormatArg>& args);

// ---- answers records ----
struct NoAnswers {};
struct WidgetAnswers {  // 803, 804, 830
  oDlgWidget* widget;
};
struct DeclareNormalAnswers {  // 813 to 816
  oDlgWidget* widget;
  int32_t cls;
  mDialogPopup* clsPopup;
  std::array<int32_t, 3> meanings;  // 814 to 816: the built-in meanings named, in order
};
using DeclareSpecialAnswers = DeclareNormalAnswers;
using DeclareSpecial2Answers = DeclareNormalAnswers;
using DeclareSpecial3Answers = DeclareNormalAnswers;
struct BigExpandAnswers {
  oDlgWidget* widget;
  uint8_t dontAsk;
};
struct TransformAmbiguityAnswers {
  oDlgWidget* widgets[5];
};
struct TransformAmbigShortAnswers {
  oDlgWidget* widgets[3];
};
struct StarterNotebookAnswers {
  int32_t row0;
  oListBox* list0;
  int32_t row1;
  oListBox* list1;
  int32_t row2;
  oListBox* list2;
};
struct TaylorAnswers {  // 822
  oDlgWidget* widget;
  int32_t varRow;
  oListBox* varList;
  int32_t radio;
  int32_t pointRow;
  oListBox* pointList;
  char terms[kDialogTextSize];
};
struct MoreVarInfoAnswers {  // 831
  oDlgWidget* widgets[6];
};
struct MoreContigInfoAnswers {  // 833
  oDlgWidget* widgets[7];
};
using GetInfoAnswers = WidgetAnswers;
using MorePdefInfoAnswers = WidgetAnswers;
// ---- the command and preference dialogs (800 to 855) ----
struct TextAnswers {  // 807, 840, 850
  char text[kDialogTextSize];
};
struct FontProblemAnswers {  // 811
  uint8_t useSubstitute;
  uint8_t dontWarn;
};
struct NewTableAnswers {  // 823
  int32_t radio;
  uint8_t asGraph;
  oDlgWidget* widget;
  int32_t varRow;
  oListBox* varList;
  char from[kDialogTextSize];
  char to[kDialogTextSize];
  char step[kDialogTextSize];
  char separation[kDialogTextSize];
};
struct NewGraphPrefsAnswers {  // 834
  int32_t colour;
  mDialogPopup* colourPopup;
  uint8_t axes;
};
struct GrSavPrefsAnswers {  // 835
  int32_t saving;
  mDialogPopup* savingPopup;
};
struct GraphPrefsAnswers {  // 836: checks 4, 5, 6, 8, 9, 10
  uint8_t checks[6];
};
struct CommentPrefsAnswers {  // 837
  uint8_t showComments;
  char width[kDialogTextSize];
  int32_t unit;  // radio 5-8
  uint8_t wrap, ruler, quotes;
};
struct ArbitraryNamesAnswers {  // 838
  int32_t realRow;
  oListBox* realList;
  int32_t integerRow;
  oListBox* integerList;
  int32_t variableRow;
  oListBox* variableList;
  char prefix[kDialogTextSize];
};
struct NPrintPrefsAnswers {  // 839
  char header[kDialogTextSize];
  int32_t nameMethod;
  mDialogPopup* nameMethodPopup;
  int32_t embedding;
  mDialogPopup* embeddingPopup;
  uint8_t colourComments;
  int32_t widePages;  // radio 18-19
};
using NowPrintingAnswers = NoAnswers;
using NotPPCAnswers = NoAnswers;
using ZUDAskLaunchAnswers = NoAnswers;
using WebSurfErrorAnswers = TextAnswers;
using ProcessFontAnswers = NoAnswers;
using LoadIntTablesAnswers = NoAnswers;
using ReLoadIntTablesAnswers = NoAnswers;
using NPrintPrefsBAnswers = TextAnswers;
using ConfirmRevertAnswers = NoAnswers;
using PrintWideAnswers = NoAnswers;
using TagTextAnswers = TextAnswers;
using ErrorAnswers = WidgetAnswers;
using InfoAnswers = WidgetAnswers;
using AboutAnswers = NoAnswers;
using AckAnswers = NoAnswers;
using SaveChangesAnswers = NoAnswers;
using TellKZStoryAnswers = NoAnswers;
struct PageAnswers {  // a page's widget slot (pages without a widget use none)
  oDlgWidget* widget;
};

int32_t DomSaveChangesDialog(SaveChangesAnswers* a);
int32_t DomErrorDialog(ErrorAnswers* a);
int32_t DomInfoDialog(InfoAnswers* a);
int32_t DoDeclareNormalDialog(DeclareNormalAnswers* a);
int32_t DoDeclareSpecialDialog(DeclareSpecialAnswers* a);
int32_t DoDeclareSpecial2Dialog(DeclareSpecial2Answers* a);
int32_t DoDeclareSpecial3Dialog(DeclareSpecial3Answers* a);
int32_t DoConfirmPredefNameDialog(ConfirmPredefNameAnswers* a);
int32_t DoChoosePredefNameDialog(ChoosePredefNameAnswers* a);
int32_t DoBigExpandDialog(BigExpandAnswers* a);
int32_t DoTransformAmbiguityDialog(TransformAmbiguityAnswers* a);
int32_t DoTransformAmbigShortDialog(TransformAmbigShortAnswers* a);
int32_t DoTaylorDialog(TaylorAnswers* a);
// The variable the Taylor dialog's variable list starts with (the caller's; may be null).
Obj**& TaylorDialogVariable();
int32_t DomNowPrintingDialog(NowPrintingAnswers* a);
int32_t DomNotPPCDialog(NotPPCAnswers* a);
int32_t DomZUDAskLaunchDialog(ZUDAskLaunchAnswers* a);
int32_t DoWebSurfErrorDialog(WebSurfErrorAnswers* a);
int32_t DoFSSDialog(FSSAnswers* a);
int32_t DoFSSAuxDialog(FSSAuxAnswers* a);
int32_t DoProcessFontDialog(ProcessFontAnswers* a);
int32_t DoFontProblemDialog(FontProblemAnswers* a);
int32_t DoInsertIJDialog(InsertIJAnswers* a);
int32_t DoNewTableDialog(NewTableAnswers* a);
int32_t DoODEIndepDialog(ODEIndepAnswers* a);
int32_t DoODEDepDialog(ODEDepAnswers* a);
int32_t DoLoadIntTablesDialog(LoadIntTablesAnswers* a);
int32_t DoReLoadIntTablesDialog(ReLoadIntTablesAnswers* a);
int32_t DoExprFontDialog(ExprFontAnswers* a);
int32_t DoNewGraphPrefsDialog(NewGraphPrefsAnswers* a);
int32_t DoGrSavPrefsDialog(GrSavPrefsAnswers* a);
int32_t DoGraphPrefsDialog(GraphPrefsAnswers* a);
int32_t DoCommentPrefsDialog(CommentPrefsAnswers* a);
int32_t DoArbitraryNamesDialog(ArbitraryNamesAnswers* a);
int32_t DoNPrintPrefsDialog(NPrintPrefsAnswers* a);
int32_t DoNPrintPrefsBDialog(NPrintPrefsBAnswers* a);
int32_t DoNumIntPrefsDialog(NumIntPrefsAnswers* a);
int32_t DoEnterKeyPrefsDialog(EnterKeyPrefsAnswers* a);
int32_t DoConfirmRevertDialog(ConfirmRevertAnswers* a);
int32_t DoPrintWideDialog(PrintWideAnswers* a);
int32_t DoSaveAsHTMLDialog(SaveAsHTMLAnswers* a);
int32_t DoGetNotebookInfoDialog(GetNotebookInfoAnswers* a);
int32_t DoTagTextDialog(TagTextAnswers* a);
int32_t DoGraphVar2Dialog(GraphVarAnswers<2>* a);
int32_t DoGraphVar3Dialog(GraphVarAnswers<3>* a);
int32_t DoGraphVar4Dialog(GraphVarAnswers<4>* a);
int32_t DoGraphVar5Dialog(GraphVarAnswers<5>* a);
int32_t DoGraphVar6Dialog(GraphVarAnswers<6>* a);
// Fills the notebook information dialog (849) for the notebook its answers record names.
void InitGNIDialog(void* record);
int32_t DoAckDialog(AckAnswers* a);
int32_t DoAboutDialog(AboutAnswers* a);
int32_t DoStarterNotebookDialog(StarterNotebookAnswers* a);
int32_t DoTellKZStoryDialog(TellKZStoryAnswers* a);

// The starter-notebook chooser's own initialisers and click handler belong to the starter
// notebooks; until they are set the chooser shows empty lists.
struct oStarterDialogHooks {
  std::function<oListBox*(int32_t item, int32_t column)> InitStarterListBox;
  std::function<void()> InitStarterDlg;
  std::function<void(int32_t item, int32_t column)> ClickStarterListBox;
};
oStarterDialogHooks& StarterDialogHooks();

// Opens a web topic through the command registry (not available until the command is built).
void oSurfTopic(const char* topic);

// The page dialogs: name, resource id, OK item, Cancel item (-1 none), widget item (0 none).
#define QUANTORA_DIALOG_PAGES(X) \
  X(A11, 856, 2, 3, 0) \
  X(A12, 857, 2, 3, 0) \
  X(A13, 858, 2, 3, 0) \
  X(A14, 859, 2, 3, 0) \
  X(A15, 860, 2, 3, 0) \
  X(A16, 861, 2, 3, 0) \
  X(A21, 862, 2, 3, 0) \
  X(A22, 863, 2, 3, 0) \
  X(A23, 864, 2, 3, 0) \
  X(A24, 865, 2, 3, 0) \
  X(A25, 866, 2, 3, 0) \
  X(A26, 867, 2, 3, 0) \
  X(A27, 868, 2, 3, 0) \
  X(A28, 869, 2, 3, 0) \
  X(A29, 870, 3, 4, 0) \
  X(A31, 871, 2, 3, 0) \
  X(A32, 872, 2, 3, 0) \
  X(A33, 873, 2, 3, 0) \
  X(A34, 874, 3, 4, 0) \
  X(A35, 875, 3, 4, 0) \
  X(A36, 876, 2, 3, 0) \
  X(A37, 877, 3, 4, 0) \
  X(A38, 878, 2, 3, 0) \
  X(A39, 879, 2, 3, 0) \
  X(A41, 880, 2, 3, 0) \
  X(A42, 881, 2, 3, 0) \
  X(A43, 882, 2, 3, 0) \
  X(A44, 883, 2, 3, 0) \
  X(A45, 884, 3, 4, 0) \
  X(A46, 885, 2, 3, 0) \
  X(B11, 886, 2, 3, 0) \
  X(B12, 887, 2, 3, 0) \
  X(B13, 888, 3, 4, 0) \
  X(B14, 889, 3, 4, 0) \
  X(B21, 890, 2, 3, 0) \
  X(B22, 891, 2, 3, 0) \
  X(B23, 892, 2, 3, 0) \
  X(B24, 893, 3, 4, 0) \
  X(B25, 894, 3, 4, 0) \
  X(B26, 895, 3, 4, 0) \
  X(B27, 896, 4, 5, 0) \
  X(B31, 897, 2, 3, 0) \
  X(B32, 898, 2, 3, 0) \
  X(B33, 899, 3, 4, 0) \
  X(B34, 900, 4, 5, 0) \
  X(B35, 901, 4, 5, 0) \
  X(C11, 902, 14, 15, 0) \
  X(C12, 903, 6, 7, 0) \
  X(C13, 904, 17, 18, 0) \
  X(C14, 905, 2, 3, 0) \
  X(C21, 906, 3, 4, 1) \
  X(C22, 907, 5, 6, 0) \
  X(C23, 908, 10, 11, 0) \
  X(C24, 909, 2, 3, 0) \
  X(C31, 910, 9, 10, 0) \
  X(C32, 911, 5, 6, 0) \
  X(C33, 912, 4, 5, 0) \
  X(C34, 913, 5, 6, 0) \
  X(C35, 914, 3, 4, 0) \
  X(C36, 915, 4, 5, 0) \
  X(D11, 916, 11, 12, 0) \
  X(D12, 917, 8, 9, 0) \
  X(D13, 918, 3, 4, 0) \
  X(D14, 919, 8, 9, 0) \
  X(D15, 920, 3, 4, 0) \
  X(D16, 921, 2, 3, 0) \
  X(D21, 922, 12, 13, 0) \
  X(D22, 923, 4, 5, 0) \
  X(D23, 924, 9, 10, 0) \
  X(D24, 925, 2, 3, 0) \
  X(D31, 926, 13, 14, 0) \
  X(D32, 927, 3, 4, 0) \
  X(D33, 928, 8, 9, 0) \
  X(D34, 929, 3, 4, 0) \
  X(D35, 930, 8, 9, 0) \
  X(D36, 931, 2, 3, 0) \
  X(E11, 932, 7, 8, 0) \
  X(E12, 933, 3, 4, 0) \
  X(E13, 934, 6, 7, 0) \
  X(E14, 935, 8, 9, 0) \
  X(E21, 936, 8, 9, 0) \
  X(E22, 937, 3, 4, 0) \
  X(E23, 938, 6, 7, 0) \
  X(E24, 939, 11, 12, 0) \
  X(E25, 940, 3, 4, 0) \
  X(E26, 941, 5, 6, 0) \
  X(E27, 942, 2, 3, 0) \
  X(E28, 943, 4, 5, 0) \
  X(E31, 944, 11, 12, 0) \
  X(E32, 945, 4, 5, 0) \
  X(E33, 946, 3, 4, 0) \
  X(E34, 947, 3, 4, 0) \
  X(F11, 948, 11, 12, 0) \
  X(F12, 949, 3, 4, 0) \
  X(F13, 950, 6, 7, 0) \
  X(F14, 951, 9, 10, 0) \
  X(F21, 952, 12, 13, 0) \
  X(F22, 953, 3, 4, 0) \
  X(F23, 954, 6, 7, 0) \
  X(F24, 955, 8, 9, 0) \
  X(F25, 956, 3, 4, 0) \
  X(F26, 957, 5, 6, 0) \
  X(F27, 958, 2, 3, 0) \
  X(F28, 959, 4, 5, 0) \
  X(F31, 960, 14, 15, 0) \
  X(F32, 961, 4, 5, 0) \
  X(F33, 962, 3, 4, 0) \
  X(F34, 963, 3, 4, 0) \
  X(F41, 964, 16, 17, 0) \
  X(F42, 965, 3, 4, 0) \
  X(F43, 966, 3, 4, 0) \
  X(F44, 967, 9, 10, 0) \
  X(G11, 968, 2, 3, 0) \
  X(G12, 969, 3, 4, 0) \
  X(G13, 970, 2, 3, 0) \
  X(G14, 971, 2, 3, 0) \
  X(G15, 972, 3, 4, 0) \
  X(G21, 973, 3, 4, 5) \
  X(G22, 974, 2, 3, 0) \
  X(G23, 975, 2, 3, 0) \
  X(G24, 976, 7, 8, 0) \
  X(G25, 977, 3, 4, 0) \
  X(G31, 978, 3, 4, 5) \
  X(G32, 979, 3, 4, 10) \
  X(G33, 980, 3, 4, 5) \
  X(G34, 981, 10, 11, 7) \
  X(G35, 982, 19, 20, 0) \
  X(G41, 983, 3, 4, 5) \
  X(G42, 984, 4, 5, 0) \
  X(G43, 985, 4, 5, 3) \
  X(G44, 986, 7, 8, 2) \
  X(G45, 987, 3, 4, 1) \
  X(G46, 988, 3, 4, 2) \
  X(G47, 989, 3, 4, 0) \
  X(G51, 990, 2, 3, 4) \
  X(G52, 991, 2, 3, 6) \
  X(G53, 992, 2, 3, 4) \
  X(G54, 993, 3, 4, 0) \
  X(R11, 994, 8, 9, 0) \
  X(R21, 995, 5, -1, 0) \
  X(R31, 996, 8, -1, 0) \
  X(R41, 997, 3, -1, 0) \
  X(R51, 998, 5, -1, 0) \
  X(H101, 999, 2, 3, 0) \
  X(CDROM, 1000, 7, 8, 0) \
  X(Z11, 1001, 17, 48, 0) \
  X(Z12, 1002, 15, 48, 0) \
  X(Z13, 1003, 21, 59, 0) \
  X(Z14, 1004, 15, -1, 0) \
  X(Z21, 1005, 18, 45, 0) \
  X(Z22, 1006, 18, 38, 0) \
  X(Z23, 1007, 11, 17, 0) \
  X(Z31, 1008, 21, 51, 0) \
  X(Z32, 1009, 22, -1, 0) \
  X(Z41, 1010, 17, 37, 0) \
  X(Z42, 1011, 7, 14, 0) \
  X(Z61, 1012, 8, 22, 0) \
  X(Z71, 1013, 10, 14, 0) \
  X(Z81, 1014, 10, 23, 0)

#define QUANTORA_DECLARE_PAGE(name, id, ok, cancel, widget) int32_t Do##name##Dialog(PageAnswers* a);
QUANTORA_DIALOG_PAGES(QUANTORA_DECLARE_PAGE)
#undef QUANTORA_DECLARE_PAGE

// The text an alert (802, 803, 804) shows, put in by its set-up.
std::string& oAlertText();
