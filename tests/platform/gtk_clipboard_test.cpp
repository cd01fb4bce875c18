// The pasteboard on the GTK backend, on a virtual display.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/memory.h"
#include "platform/host/gtk/gtk_host.h"
#include "platform/pasteboard.h"

namespace {
// The buffer is handed to oSetClipboardText and not released here; its length is passed
// separately, since no terminator is written.
void put(const std::string& bytes, int32_t code) {
  char* b = static_cast<char*>(oAllocMem(bytes.size() + 1));
  std::memcpy(b, bytes.data(), bytes.size());
  oSetClipboardText(b, static_cast<int32_t>(bytes.size()), code, 0);
}

TEST(GtkClipboard, BothTargetsAreServedThroughGtkClipboard) {
  // Set before GTK starts, so that it doesn't look for an accessibility bus.
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  ASSERT_TRUE(oGtkHost::available(nullptr, nullptr));
  oSetHost(std::make_unique<oGtkHost>());
  const std::string encoding = "]|Expr|[#b @`b___}^x]|[";
  ASSERT_TRUE(oStartToCopy());
  // Both flavours are put between oStartToCopy and oFlushCopy, forming one copy.
  put(encoding, kFlavourExpr);
  put("x\xB0", kFlavourText);
  EXPECT_TRUE(oFlushCopy());

  GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gchar* text = gtk_clipboard_wait_for_text(cb);
  ASSERT_NE(text, nullptr);
  // Byte 0xB0 is infinity in Mac Roman, so other programs must receive U+221E as UTF-8.
  EXPECT_STREQ(text, "x\xE2\x88\x9E");
  g_free(text);
  GtkSelectionData* data =
      gtk_clipboard_wait_for_contents(cb, gdk_atom_intern(kExprClipType, FALSE));
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gtk_selection_data_get_data(data)),
                        static_cast<size_t>(gtk_selection_data_get_length(data))),
            encoding);
  gtk_selection_data_free(data);

  int32_t mask = 0;
  oGetClipboardInfo(&mask);
  EXPECT_EQ(mask, kFlavourText | kFlavourExpr);
  char* b = nullptr;
  int32_t n = 0;
  oGetClipboardText(&b, &n, kFlavourText);
  ASSERT_NE(b, nullptr);
  // Read back through the pasteboard, the text is the original single byte again.
  EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "x\xB0");
  _oDisposeMem(b);
  // Drops the GTK host so that it doesn't outlive this test.
  oSetHost(nullptr);
}
}  // namespace
