// The script dialogs and forms, which the script dialog controller carries
// out (app/ScriptDialogController.h), under the names the dispatcher calls.
#include "app/TForm1.h"

#include "Latin1.h"

std::string TForm1::Caption() const { return platform::ToLatin1(windowTitle()); }

void TForm1::ShowAtMenu() { dialogs_.ShowAtMenu(); }
void TForm1::ShowAtMenuInWindow() { dialogs_.ShowAtMenuInWindow(); }
void TForm1::ShowAtForm(ZELmessage& message, bool dialog) { dialogs_.ShowAtForm(message, dialog); }
