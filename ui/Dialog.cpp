/*
 * Runs a dialog modally through a peer that lives only as long as the DoModal call.
 */
#include "ui/Dialog.h"

#include "ui/Ui.h"
#include "ui/WinApp.h"

CDialog::CDialog(const DialogTemplate& dialogTemplate, CWnd* parent)
    : m_template(dialogTemplate), m_parent(parent) {}

int CDialog::DoModal() {
    std::unique_ptr<IDialogPeer> peer = Ui().CreateDialogPeer(*this, m_template);
    if (!peer) {
        return -1;
    }
    AttachPeer(peer.get());
    const int result = peer->RunModal();
    // Detached before the return destroys the peer, so the dialog keeps no dangling pointer.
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

CWnd* CDialog::OwnerWindow() const {
    if (m_parent != nullptr) {
        return m_parent;
    }
    const CWinApp* app = AfxGetApp();
    // A dialog that is itself the main window must not become its own owner; it gets none.
    if (app != nullptr && app->m_pMainWnd != this) {
        return app->m_pMainWnd;
    }
    return nullptr;
}
