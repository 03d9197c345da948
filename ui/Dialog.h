// CDialog: a window built from a dialog template and run modally.
#pragma once

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

class CDialog : public CWnd {
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, CWnd* parent = nullptr);

    // Creates the window through the platform, runs it until EndDialog, destroys it and
    // returns the result given to EndDialog (-1 when the window could not be made).
    int DoModal();
    void EndDialog(int result);

    // Events.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }
    // The message map for WM_COMMAND: a click on a button, or IDOK / IDCANCEL from Enter and
    // Escape. The default knows only IDOK and IDCANCEL.
    virtual void OnCommand(int controlId);

    const DialogTemplate& Template() const { return m_template; }
    CWnd* Parent() const { return m_parent; }
    // The window this one stays above: the parent, else the application's main window (none for
    // the main window itself).
    CWnd* OwnerWindow() const;

private:
    const DialogTemplate& m_template;
    CWnd* m_parent;
};
