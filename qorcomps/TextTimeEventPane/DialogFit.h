// The event dialogs place their controls at fixed pixel positions; captions
// in a wider font than those positions were made for would be cut off.
#pragma once

class QDialog;

// Widens every label and check box of the dialog to its text in the font in
// use and moves the controls to its right along, column by column, so that
// controls which stood one above the other still do; the dialog grows to
// hold them all.
void FitDialogToText(QDialog& dialog);
