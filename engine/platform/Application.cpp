/*
 * Remembers the application constructed last and forgets it when that object is destroyed.
 */
#include "engine/platform/Application.h"

namespace eng {

static Application* s_app = nullptr;

Application::Application() { s_app = this; }

Application::~Application()
{
    if (s_app == this) s_app = nullptr;
}

Application* Application::getInstance() { return s_app; }

} // namespace eng
