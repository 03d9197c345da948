// What this build and the desktop it runs on can do: which keys can be sent, whether a run's
// document and its text layer are built in, whether a rectangle can be picked and shown. The
// entry makes it once and hands it to the settings loader, the dialog templates and the dialogs,
// so that none of them asks a backend or the document code.
#pragma once

#include <functional>
#include <string>

#include "base/Types.h"

struct Capabilities {
    // False with the reason for a chord this system could never send; null: every chord can be.
    std::function<bool(const KeyChord& chord, std::string& error)> canSendKey;
    bool pdf = false;
    bool ocr = false;
    bool pickAndShow = false;

    bool CanSendKey(const KeyChord& chord, std::string& error) const {
        return !canSendKey || canSendKey(chord, error);
    }
};
