/*
 * Registers the application object on construction, so that AfxWinMain can find it, name it and
 * run it.
 */
#include "ui/WinApp.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(const char* appName) {
    if (appName != nullptr) {
        m_pszAppName = appName;
    }
    g_app = this;
}

CWinApp::~CWinApp() {
    // Destroying an object that a later one has replaced leaves the later one registered.
    if (g_app == this) {
        g_app = nullptr;
    }
}

CWinApp* AfxGetApp() {
    return g_app;
}

std::string FileTitleOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = name.find_last_of('.');
    // A leading dot starts no extension: ".profile" stays whole, "a.tar.gz" becomes "a.tar".
    if (dot != std::string::npos && dot != 0) {
        name.erase(dot);
    }
    return name;
}

int AfxWinMain() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        return 1;
    }
    if (app->m_pszAppName.empty()) {
        app->m_pszAppName = FileTitleOf(Ui().GetModuleFileName());
    }
    // The result is not used: exit status 1 means only that no application object exists.
    app->InitInstance();
    return 0;
}

void AfxMessageBox(const std::string& text, MessageBoxIcon icon) {
    CWinApp* app = AfxGetApp();
    Ui().MessageBox(text, app != nullptr ? app->m_pszAppName : std::string(), icon);
}
