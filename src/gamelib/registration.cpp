// registration.cpp -- the application object's registration, the same for every back-end
#include "gamelib/gamelib.h"

CL_ClanApplication *CL_ClanApplication::app = nullptr;

CL_ClanApplication::CL_ClanApplication() { app = this; }

CL_ClanApplication::~CL_ClanApplication()
{
    if (app == this)
        app = nullptr;
}
