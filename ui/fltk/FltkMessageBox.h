// A modal message box: caption, icon, text with line breaks, one OK button. Runs its own
// nested loop, so the timers of every other window keep firing while it is open.
#pragma once

#include <string>

#include "ui/Ui.h"

void RunMessageBox(const std::string& text, const std::string& caption, MessageBoxIcon icon);
