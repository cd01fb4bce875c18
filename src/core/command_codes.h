// Command codes: what a menu item, a key, a palette button or a script asks of the program, as
// the one number that travels from the menu switch and the key table through the dispatcher to
// the per-kind key handlers. This file is the one table that gives those numbers names; code
// everywhere else writes the names (kCmd…) or builds a code of a family with the functions
// below. A code's high byte is its family, its low byte the member (a character, a letter, a
// matrix's shape, a mark); the families' bases are kCodes….
#pragma once

#include <cstdint>

// ---- families and their members -------------------------------------------------------------

inline constexpr int32_t kCodesFamilyMask = 0xFF00;
inline constexpr int32_t kCodesMemberMask = 0x00FF;
constexpr int32_t CodeFamily(int32_t code) { return code & kCodesFamilyMask; }
constexpr int32_t CodeMember(int32_t code) { return code & kCodesMemberMask; }

// A character typed as itself (the key table's plain characters).
inline constexpr int32_t kCodesCharacter = 0x0F00;
constexpr int32_t CharCode(uint8_t c) { return kCodesCharacter | c; }
// A letter of the Symbol font (Greek letters and mathematical signs).
inline constexpr int32_t kCodesSymbol = 0x1200;
constexpr int32_t SymbolCode(uint8_t c) { return kCodesSymbol | c; }
// The fences, accent marks, scripts, fractions and roots, boxes, tree nodes, integrals and the
// other templates that wrap the selection.
inline constexpr int32_t kCodesFence = 0x4000;
inline constexpr int32_t kCodesMark = 0x4100;
constexpr int32_t MarkCode(uint8_t mark) { return kCodesMark | mark; }
inline constexpr int32_t kCodesScript = 0x4200;
inline constexpr int32_t kCodesFraction = 0x4300;
inline constexpr int32_t kCodesBox = 0x4400;
inline constexpr int32_t kCodesTreeNode = 0x4500;
// A tree node of kids kids (2 to 4); variant 1 draws it the other way.
constexpr int32_t TreeNodeCode(uint8_t kids, uint8_t variant) { return kCodesTreeNode | variant << 4 | kids; }
inline constexpr int32_t kCodesIntegral = 0x4600;
// An operator template: the operator's own character (the code less 0x3800 types it).
inline constexpr int32_t kCodesOperator = 0x4700;
constexpr int32_t OperatorCode(uint8_t c) { return kCodesOperator | c; }
inline constexpr int32_t kCodesMoreTemplates = 0x4800;
// A new matrix of rows x columns (1 to 15 each).
inline constexpr int32_t kCodesMatrix = 0x5200;
constexpr int32_t MatrixCode(int32_t rows, int32_t columns) { return kCodesMatrix | rows << 4 | columns; }
inline constexpr int32_t kCodesPseudo = 0x5300;
// A wildcard of a letter (the Wildcards menu and palette).
inline constexpr int32_t kCodesWildcard = 0x5500;
constexpr int32_t WildcardCode(uint8_t letter) { return kCodesWildcard | letter; }
// The declared name n of the names palette.
inline constexpr int32_t kCodesName = 0x5600;
constexpr int32_t NameCode(uint8_t n) { return kCodesName | n; }
// The comment text styles (Body Text, Title, ...): the style of a comment's text.
inline constexpr int32_t kCodesCommentStyle = 0x6000;
constexpr int32_t CommentStyleCode(uint8_t style) { return kCodesCommentStyle | style; }
inline constexpr int32_t kCodesEdit = 0x6100;
inline constexpr int32_t kCodesSettings = 0x6200;
inline constexpr int32_t kCodesSelect = 0x6300;
inline constexpr int32_t kCodesFont = 0x6400;
inline constexpr int32_t kCodesNudge = 0x6500;
inline constexpr int32_t kCodesStatements = 0x6600;
// A comment text colour of the palette's colour table (0..255).
inline constexpr int32_t kCodesCommentColour = 0x6700;
constexpr int32_t CommentColourCode(uint8_t colour) { return kCodesCommentColour | colour; }
// The palette's own buttons: pop-up heads, the name-class buttons and its face pictures.
inline constexpr int32_t kCodesPalette = 0x6800;
inline constexpr int32_t kCodesPalettePopup = 0x6900;
inline constexpr int32_t kCodesPaletteFace = 0x6A00;
inline constexpr int32_t kCodesManipulation = 0x7000;
// New graphs and graph parts by the graph kind of their low byte.
inline constexpr int32_t kCodesGraph = 0x7400;
constexpr int32_t GraphCode(uint8_t kind) { return kCodesGraph | kind; }
inline constexpr int32_t kCodesNotebook = 0x7500;
// The number of displayed digits, by the item of the Precision menu (0..15).
inline constexpr int32_t kCodesPrecision = 0x7540;
inline constexpr int32_t kCodesPrecisionMask = 0xFFF0;
constexpr int32_t PrecisionCode(uint8_t item) { return kCodesPrecision | item; }
// A graph primitive of the Graph Primitives menu (1..10).
inline constexpr int32_t kCodesGraphPrimitive = 0x7700;
constexpr int32_t GraphPrimitiveCode(uint8_t n) { return kCodesGraphPrimitive | n; }
inline constexpr int32_t kCodesNumeric = 0x8000;
// A template or editing code with the high bit set: the same command in its alternate form (a
// key with Option, a template built the other way round).
inline constexpr int32_t kCodesAlternate = 0x8000;
constexpr int32_t AlternateCode(int32_t code) { return code | kCodesAlternate; }

// ---- fences ---------------------------------------------------------------------------------
inline constexpr int32_t kCmdParentheses = 0x4001;
inline constexpr int32_t kCmdBraces = 0x4002;
inline constexpr int32_t kCmdAngleBrackets = 0x4003;
inline constexpr int32_t kCmdAbsoluteValue = 0x4004;
inline constexpr int32_t kCmdNorm = 0x4005;
inline constexpr int32_t kCmdFloor = 0x4006;
inline constexpr int32_t kCmdSquareBrackets = 0x4007;
inline constexpr int32_t kCmdCeiling = 0x400A;
// The half-open fences: a parenthesis and a bracket, a bracket and a parenthesis.
inline constexpr int32_t kCmdParenBracket = 0x4011;
inline constexpr int32_t kCmdBracketParen = 0x4012;

// ---- accent marks ---------------------------------------------------------------------------
inline constexpr int32_t kCmdNoMark = 0x4100;
inline constexpr int32_t kCmdMarkHat = 0x4101;
inline constexpr int32_t kCmdMarkBar = 0x4102;
inline constexpr int32_t kCmdMarkDoubleDot = 0x4103;
inline constexpr int32_t kCmdMarkTilde = 0x4104;
inline constexpr int32_t kCmdMarkDoublePrime = 0x4105;
inline constexpr int32_t kCmdMarkUnderline = 0x4106;
inline constexpr int32_t kCmdMarkDot = 0x4107;
inline constexpr int32_t kCmdMarkTripleDot = 0x4108;
inline constexpr int32_t kCmdMarkVectorArrow = 0x4109;
inline constexpr int32_t kCmdMarkPrime = 0x410A;
inline constexpr int32_t kCmdMarkLeftRightArrow = 0x410B;

// ---- scripts, fractions, roots, boxes -------------------------------------------------------
inline constexpr int32_t kCmdSubAndSuperscript = 0x4201;
inline constexpr int32_t kCmdPower = 0x4202;
inline constexpr int32_t kCmdSubscript = 0x4203;
inline constexpr int32_t kCmdTensor = 0x4204;
inline constexpr int32_t kCmdPowerOfPower = 0x4205;
// Scripts attached to what is selected (in comments): the script template with a placeholder
// in its slot 6, 4 or 5 beside its base, or with the base's placeholder only.
inline constexpr int32_t kCmdAttachScriptSlot6 = 0x4206;
inline constexpr int32_t kCmdAttachScriptSlot4 = 0x4207;
inline constexpr int32_t kCmdAttachScriptSlot5 = 0x4208;
inline constexpr int32_t kCmdAttachScript = 0x4209;
inline constexpr int32_t kCmdFraction = 0x4301;
inline constexpr int32_t kCmdSlashedFraction = 0x4302;
inline constexpr int32_t kCmdRoot = 0x4303;
inline constexpr int32_t kCmdSquareRoot = 0x4304;
inline constexpr int32_t kCmdLongDivision = 0x4305;
inline constexpr int32_t kCmdOverstrike = 0x4401;
inline constexpr int32_t kCmdBox = 0x4402;
inline constexpr int32_t kCmdRoundBox = 0x4403;

// ---- integrals and operators ----------------------------------------------------------------
inline constexpr int32_t kCmdDefiniteIntegral = 0x4600;
inline constexpr int32_t kCmdIntegralTemplate2 = 0x4601;
inline constexpr int32_t kCmdIntegralTemplate3 = 0x4602;
inline constexpr int32_t kCmdEvaluateAt = 0x4608;
inline constexpr int32_t kCmdEvaluationTemplate = 0x4610;
inline constexpr int32_t kCmdFactorialOperator = OperatorCode('!');
inline constexpr int32_t kCmdMultiplyOperator = OperatorCode('*');
inline constexpr int32_t kCmdAddOperator = OperatorCode('+');
inline constexpr int32_t kCmdSubtractOperator = OperatorCode('-');
inline constexpr int32_t kCmdDivideOperator = OperatorCode('/');
inline constexpr int32_t kCmdLessOperator = OperatorCode('<');
inline constexpr int32_t kCmdEqualsOperator = OperatorCode('=');
inline constexpr int32_t kCmdGreaterOperator = OperatorCode('>');

// ---- more templates -------------------------------------------------------------------------
inline constexpr int32_t kCmdIntegral = 0x4800;
inline constexpr int32_t kCmdPiecewise = 0x4801;
inline constexpr int32_t kCmdGreaterOrEqual = 0x4802;
inline constexpr int32_t kCmdNotEqual = 0x4803;
inline constexpr int32_t kCmdLessOrEqual = 0x4804;
inline constexpr int32_t kCmdCrossProduct = 0x4805;
inline constexpr int32_t kCmdDotProduct = 0x4806;
inline constexpr int32_t kCmdMinusSign = 0x4807;
inline constexpr int32_t kCmdTranspose = 0x4808;
inline constexpr int32_t kCmdPartialDerivative = 0x4809;
inline constexpr int32_t kCmdSum = 0x480A;
inline constexpr int32_t kCmdProduct = 0x480B;
inline constexpr int32_t kCmdNegate = 0x480C;
inline constexpr int32_t kCmdSubtract = 0x480D;
inline constexpr int32_t kCmdLimit = 0x480E;
inline constexpr int32_t kCmdRange = 0x4810;
inline constexpr int32_t kCmdLimitFromAbove = 0x4811;
inline constexpr int32_t kCmdLimitFromBelow = 0x4812;
inline constexpr int32_t kCmdDifferential = 0x4813;
inline constexpr int32_t kCmdDerivative = 0x4814;
inline constexpr int32_t kCmdIntegralSign = 0x4815;
inline constexpr int32_t kCmdIntegralWithLimits = 0x4816;

// ---- special characters and pseudo-characters -----------------------------------------------
inline constexpr int32_t kCmdPseudoTab = 0x5302;
// Shift+Tab: the tab character as a typed character of its own code; in a comment's template or
// matrix it goes back to the previous slot.
inline constexpr int32_t kCmdBackTab = 0x1009;
inline constexpr int32_t kCmdPseudoBar = 0x5311;
inline constexpr int32_t kCmdPseudoSlash = 0x5312;
inline constexpr int32_t kCmdPseudoBackslash = 0x5313;
inline constexpr int32_t kCmdPseudoLine = 0x531F;
inline constexpr int32_t kCmdSpecialCharacter1 = 0x5321;
inline constexpr int32_t kCmdSpecialCharacter2 = 0x5322;
inline constexpr int32_t kCmdSpecialCharacter4 = 0x5323;
inline constexpr int32_t kCmdSpecialCharacter5 = 0x5324;
inline constexpr int32_t kCmdSpecialCharacter3 = 0x5325;
inline constexpr int32_t kCmdSpecialCharacter6 = 0x5326;
inline constexpr int32_t kCmdSpecialCharacter7 = 0x5327;
inline constexpr int32_t kCmdExponentE = 0x5330;
inline constexpr int32_t kCmdInsertIndices = 0x5401;

// ---- editing --------------------------------------------------------------------------------
// The File menu's commands as the comment editor's keys send them.
inline constexpr int32_t kCmdEditorNewNotebook = 0x6101;
inline constexpr int32_t kCmdEditorOpen = 0x6102;
inline constexpr int32_t kCmdEditorSave = 0x6103;
inline constexpr int32_t kCmdEditorPrint = 0x6104;
// Two more keys of that row, which nothing handles yet.
inline constexpr int32_t kCmdEditorKey5 = 0x6105;
inline constexpr int32_t kCmdEditorKey6 = 0x6106;
inline constexpr int32_t kCmdUndo = 0x6111;
inline constexpr int32_t kCmdCut = 0x6113;
inline constexpr int32_t kCmdCopy = 0x6114;
inline constexpr int32_t kCmdPaste = 0x6115;
inline constexpr int32_t kCmdClear = 0x6116;
inline constexpr int32_t kCmdCopyAsPicture = 0x6124;
inline constexpr int32_t kCmdCopyAsExpression = 0x6125;
inline constexpr int32_t kCmdCopyAsWebPageText = 0x6126;
inline constexpr int32_t kCmdCopyAsImage = 0x6127;
inline constexpr int32_t kCmdCopyAsPlainText = 0x6128;
inline constexpr int32_t kCmdCopyAsTypedMath = 0x6129;
// The comment editor's change of the node at the caret (a header refuses it).
inline constexpr int32_t kCmdChangeNode = 0x6153;
// Two keys of the settings row, which nothing handles yet.
inline constexpr int32_t kCmdSettingsKey1 = 0x6201;
inline constexpr int32_t kCmdSettingsKey2 = 0x6202;
inline constexpr int32_t kCmdFlipRulerMode = 0x6203;
inline constexpr int32_t kCmdToggleAutoSimplify = 0x6208;
inline constexpr int32_t kCmdToggleAutoCasing = 0x6209;

// ---- selecting ------------------------------------------------------------------------------
inline constexpr int32_t kCmdSelectIn = 0x6300;
inline constexpr int32_t kCmdSelectOut = 0x6301;
inline constexpr int32_t kCmdSelectStatement = 0x6302;
inline constexpr int32_t kCmdSelectFirst = 0x6303;
inline constexpr int32_t kCmdSelectNext = 0x6304;
inline constexpr int32_t kCmdEscape = 0x6305;
inline constexpr int32_t kCmdSelectAllWithin = 0x6306;
inline constexpr int32_t kCmdSelectEveryStatement = 0x6307;
inline constexpr int32_t kCmdArrowLeft = 0x6310;
inline constexpr int32_t kCmdArrowRight = 0x6311;
inline constexpr int32_t kCmdArrowUp = 0x6312;
inline constexpr int32_t kCmdArrowDown = 0x6313;
// Home and End: in a comment the start or end of the line, or of a template's slot and then out
// of the template; in a statement Home selects the first part, as Select First does.
inline constexpr int32_t kCmdLineStart = 0x6314;
inline constexpr int32_t kCmdLineEnd = 0x6315;
// The developer's scans of a notebook, each part selected and shown in turn: the parts of the
// selected statement, every statement, the notebook line by line; three more scans reach the
// same handler and do nothing.
inline constexpr int32_t kCmdScanParts = 0x6330;
inline constexpr int32_t kCmdScanStatements = 0x6340;
inline constexpr int32_t kCmdScanLines = 0x6341;
inline constexpr int32_t kCmdScanOther1 = 0x6320;
inline constexpr int32_t kCmdScanOther2 = 0x6321;
inline constexpr int32_t kCmdScanOther3 = 0x6331;

// ---- fonts, nudging, statements -------------------------------------------------------------
inline constexpr int32_t kCmdFontSizeStyle = 0x6400;
// The font dialog answered once for several comments: the others take its answer.
inline constexpr int32_t kCmdFontSizeStyleAgain = 0x6401;
inline constexpr int32_t kCmdNudgeLeft = 0x6501;
inline constexpr int32_t kCmdNudgeRight = 0x6502;
inline constexpr int32_t kCmdNudgeUp = 0x6503;
inline constexpr int32_t kCmdNudgeDown = 0x6504;
inline constexpr int32_t kCmdUnnudgeAcross = 0x6511;
inline constexpr int32_t kCmdUnnudgeUpDown = 0x6512;
inline constexpr int32_t kCmdBackspace = 0x6602;
inline constexpr int32_t kCmdNewRowOrField = 0x6603;
inline constexpr int32_t kCmdNewColumn = 0x6604;
inline constexpr int32_t kCmdUnmark = 0x6611;
inline constexpr int32_t kCmdRaise = 0x6620;
inline constexpr int32_t kCmdLower = 0x6621;
inline constexpr int32_t kCmdIndentLeft = 0x6631;
inline constexpr int32_t kCmdIndentRight = 0x6632;
inline constexpr int32_t kCmdNewMathStatement = 0x6641;
inline constexpr int32_t kCmdNewTextComment = 0x6642;
inline constexpr int32_t kCmdNewIndependentVariable = 0x6643;
inline constexpr int32_t kCmdNewRule = 0x6644;
inline constexpr int32_t kCmdNewVariable = 0x6645;

// ---- manipulations --------------------------------------------------------------------------
inline constexpr int32_t kCmdSimplify = 0x7001;
inline constexpr int32_t kCmdExpandFully = 0x7002;
inline constexpr int32_t kCmdTransform = 0x7003;
inline constexpr int32_t kCmdCalculate = 0x7004;
inline constexpr int32_t kCmdExpand = 0x7005;
inline constexpr int32_t kCmdCollect = 0x7006;
inline constexpr int32_t kCmdFactor = 0x7007;
inline constexpr int32_t kCmdIsolate = 0x7009;
inline constexpr int32_t kCmdMoveOver = 0x700A;
inline constexpr int32_t kCmdCommute = 0x700B;
inline constexpr int32_t kCmdTaylor = 0x700C;
inline constexpr int32_t kCmdApply = 0x700D;
inline constexpr int32_t kCmdUnCalculate = 0x700E;
inline constexpr int32_t kCmdIntegrateByParts = 0x700F;
inline constexpr int32_t kCmdSubstitute = 0x7010;
inline constexpr int32_t kCmdIntegrateByPartsAgain = 0x7011;
inline constexpr int32_t kCmdIntegrateByUSub = 0x702E;
inline constexpr int32_t kCmdNumSolve = 0x7037;

// ---- graphs (new graphs and parts by kind: GraphCode) ----------------------------------------
inline constexpr int32_t kCmdAnimate = 0x7461;
inline constexpr int32_t kCmdStopAnimation = 0x7462;
inline constexpr int32_t kCmdRedrawAllGraphs = 0x7481;

// ---- the notebook ---------------------------------------------------------------------------
inline constexpr int32_t kCmdClarify = 0x7502;
inline constexpr int32_t kCmdNewCase = 0x7505;
inline constexpr int32_t kCmdUnmakeDefinition = 0x7506;
inline constexpr int32_t kCmdGetInfo = 0x7507;
inline constexpr int32_t kCmdExpandSelection = 0x750A;
inline constexpr int32_t kCmdCollapseSelection = 0x750B;
inline constexpr int32_t kCmdMakeDefinition = 0x750D;
inline constexpr int32_t kCmdNewTable = 0x7520;
inline constexpr int32_t kCmdReDeriveMarked = 0x7522;
// Keys of the notebook row that nothing handles yet.
inline constexpr int32_t kCmdNotebookKey3 = 0x7503;
inline constexpr int32_t kCmdNotebookKey4 = 0x7504;
inline constexpr int32_t kCmdNotebookKey8 = 0x7508;
inline constexpr int32_t kCmdNotebookKey21 = 0x7521;
inline constexpr int32_t kCmdNewNotebook = 0x7560;
inline constexpr int32_t kCmdOpen = 0x7561;
inline constexpr int32_t kCmdClose = 0x7562;
inline constexpr int32_t kCmdSave = 0x7563;
inline constexpr int32_t kCmdPrint = 0x7564;
inline constexpr int32_t kCmdQuit = 0x7565;
inline constexpr int32_t kCmdNewFromStarter = 0x7566;
inline constexpr int32_t kCmdRevertToSaved = 0x7567;
inline constexpr int32_t kCmdSaveAs = 0x7568;

// ---- numbers of the selection ---------------------------------------------------------------
inline constexpr int32_t kCmdRandomNumber = 0x8000;
inline constexpr int32_t kCmdRound = 0x8001;
inline constexpr int32_t kCmdRoundUp = 0x8002;
inline constexpr int32_t kCmdRoundDown = 0x8003;
inline constexpr int32_t kCmdRealPart = 0x8004;
inline constexpr int32_t kCmdImaginaryPart = 0x8005;
inline constexpr int32_t kCmdComplexConjugate = 0x8006;
inline constexpr int32_t kCmdNewtonSetUp = 0x8007;
inline constexpr int32_t kCmdSplitIntoComponents = 0x8008;

// The delete codes: Backspace, Clear, Cut.
constexpr bool IsDeleteCode(int32_t code) { return code == kCmdBackspace || code == kCmdClear || code == kCmdCut; }
