// The Linux entry point: installs the X11 backend and runs the application object.
#include "platform/WinApp.h"

int main() {
    return AfxWinMain();
}
