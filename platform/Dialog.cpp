/*
 * Runs a modal dialog through a peer that the installed platform supplies; the peer is attached
 * only while its modal loop runs, and -1 means none could be made.
 */
#include "platform/Dialog.h"

#include "platform/Platform.h"

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parent(parent) {}

int CDialog::DoModal() {
    std::unique_ptr<IDialogPeer> peer = Platform().CreateDialogPeer(*this, m_template);
    if (!peer) {
        return -1;
    }
    // Attached first, because EndDialog does nothing without a peer.
    AttachPeer(peer.get());
    const int result = peer->RunModal();
    AttachPeer(nullptr);
    return result;
}

void CDialog::EndDialog(int result) {
    if (Peer() != nullptr) {
        Peer()->EndModal(result);
    }
}

void CDialog::OnCommand(int controlId) {
    if (controlId == IDOK) {
        OnOK();
    } else if (controlId == IDCANCEL) {
        OnCancel();
    }
}
