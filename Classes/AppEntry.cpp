// The library's start-up entry, as the engine's library-load hook calls it.
#include "Classes/GameApplication.h"

extern "C" void makeover_main()
{
    eng::logTagged(eng::LogLevel::Debug, "main", "makeover_main");
    // The application base registers the object as the running application.
    new GameApplication();
}
