// CWinApp: the application object's base, and the program's entry into it.
#pragma once

#include <string>

#include "ui/Ui.h"

class CWnd;

class CWinApp {
public:
    // appName: the application's name; null lets AfxWinMain take the executable's file name
    // without its extension.
    explicit CWinApp(const char* appName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    // The start-up hook; the program's whole life runs inside it.
    virtual bool InitInstance() { return false; }

    CWnd* m_pMainWnd = nullptr;
    std::string m_pszAppName;
};

// The one application object, or null before it exists.
CWinApp* AfxGetApp();

// Runs the application object on the installed platform; the result is the exit status.
int AfxWinMain();

// A modal message box captioned with the application's name.
void AfxMessageBox(const std::string& text, MessageBoxIcon icon = MessageBoxIcon::Information);

// The file name of a path without directory and extension ("/opt/x/layercopier" -> "layercopier").
std::string FileTitleOf(const std::string& path);
