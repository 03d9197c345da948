/*
 * Opening fails with a fixed reason, message boxes show nothing, and the null peer makes
 * CDialog::DoModal return -1.
 */
#include "platform/x11/FltkUi.h"

FltkUi::FltkUi() = default;
FltkUi::~FltkUi() = default;

bool FltkUi::Open(std::string& error) {
    error = "not implemented";
    return false;
}

std::unique_ptr<IDialogPeer> FltkUi::CreateDialogPeer(CDialog&, const DialogTemplate&) {
    return nullptr;
}

void FltkUi::MessageBox(const std::string&, const std::string&, MessageBoxIcon) {}
