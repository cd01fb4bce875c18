// The set-up steps of the dialog rows, shared by the files that write rows.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "app/dialog_runner.h"

namespace dialog_rows {

// Small builders that each fill one oSetupStep and return it by value, so a dialog row can list
// its set-up as a braced initializer. The others all start from Step, which sets only kind and
// item, then add their own fields; whatever they leave alone keeps the default of oSetupStep. The
// value and slot arguments are normally byte offsets into the dialog's answers record, so they fit
// only that record type.
inline oSetupStep Step(oSetupKind kind, int16_t item) {
  oSetupStep s;
  s.kind = kind;
  s.item = item;
  return s;
}

inline oSetupStep Widget(int16_t item, int32_t slot, void (*draw)(oDlgWidget*, int32_t) = nullptr,
                  int32_t index = 0, bool (*accept)(int32_t) = nullptr) {
  oSetupStep s = Step(oSetupKind::Widget, item);
  s.slot = slot;
  s.draw = draw;
  s.index = index;
  s.accept = accept;
  return s;
}
inline oSetupStep Popup(int16_t item, int16_t menu, int32_t value, int32_t slot) {
  oSetupStep s = Step(oSetupKind::Popup, item);
  s.menu = menu;
  s.value = value;
  s.slot = slot;
  return s;
}
inline oSetupStep Check(int16_t item, int32_t value) {
  oSetupStep s = Step(oSetupKind::Check, item);
  s.value = value;
  return s;
}
inline oSetupStep Text(int16_t item, int32_t value) {
  oSetupStep s = Step(oSetupKind::Text, item);
  s.value = value;
  return s;
}
inline oSetupStep Init(std::function<void()> f) {
  oSetupStep s = Step(oSetupKind::Init, 0);
  s.init = std::move(f);
  return s;
}
// Same kind as Init, but it fills initRecord instead of init, for set-up that must read the
// caller's record.
inline oSetupStep InitFromRecord(std::function<void(void* record)> f) {
  oSetupStep s = Step(oSetupKind::Init, 0);
  s.initRecord = std::move(f);
  return s;
}
inline oSetupStep List(int16_t item, int32_t value, int32_t slot,
                std::function<oListBox*(int32_t, void*)> make) {
  oSetupStep s = Step(oSetupKind::List, item);
  s.value = value;
  s.slot = slot;
  s.makeList = std::move(make);
  return s;
}
// The range includes both ends: Radio(7, 9, ...) groups items 7, 8 and 9 under one value.
inline oSetupStep Radio(int16_t first, int16_t last, int32_t value) {
  oSetupStep s = Step(oSetupKind::Radio, first);
  s.last = last;
  s.value = value;
  return s;
}

}  // namespace dialog_rows

// The rows of the command and preference dialogs (dialog_rows_commands.cpp).
void AddCommandDialogRows(std::vector<oDialogRow>& rows);
