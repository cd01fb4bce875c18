# Writes the integral table's data file into a C++ source as one raw string constant.
file(READ ${IN} QI_TEXT)
string(FIND "${QI_TEXT}" ")qrules\"" QI_CLASH)
if(NOT QI_CLASH EQUAL -1)
  message(FATAL_ERROR "integral table data holds the string delimiter")
endif()
file(WRITE ${OUT} "// Generated from data/integral_rules.txt; edit that file, not this one.\n"
  "extern const char kIntegralRuleData[];\n"
  "const char kIntegralRuleData[] = R\"qrules(${QI_TEXT})qrules\";\n")
