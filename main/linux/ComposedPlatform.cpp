/*
 * Binds both backends by reference and moves the own-window test into the object.
 */
#include "main/linux/ComposedPlatform.h"

ComposedPlatform::ComposedPlatform(IPlatform& ui, IDesktop& desktop,
                                   std::function<bool(WindowId)> isOwnWindow)
    : m_ui(ui), m_desktop(desktop), m_isOwnWindow(std::move(isOwnWindow)) {}
