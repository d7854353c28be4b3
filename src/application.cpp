// application.cpp -- the application object, the title screen, the level and turn loops
#include "application.h"

#include <cstdio>
#include <cstdlib>

#include "actors.h"
#include "assets.h"
#include "gamelib/gamelib.h"
#include "gamestate.h"
#include "render.h"

int tankPositionX = STARTX;
int tankPositionY = STARTY;
int level = 7;  // the first game after start-up begins at level 7, every later one at level 1
int nextLevel = 0;
int speed = 6;

// The program's application object; the layer's process entry finds it when it registers.
class GAMEApp : public CL_ClanApplication {
public:
    int main(int argc, char **argv) override;
    const char *get_title() override;
};

GAMEApp app;
// What the journal checks a recording against; C opens the manual, outside the game.
static const CL_GameShape shape(LASTLEVEL, SLOWEST, FRAMES, CL_KEY_C);

// The window caption the game has always had; it is meant not to be the game's name.
const char *GAMEApp::get_title() { return "Brattle application"; }

static bool keyDown(int key) { return CL_Keyboard::get_keycode(key); }

static void shutDown()
{
    CL_SetupDisplay::deinit();
    CL_SetupPNG::deinit();
    CL_SetupCore::deinit();
}

// One turn: shells, the player, enemy tanks and smart enemies act once on the lists of the first
// scan. The loss sequence may rebuild the enemy lists mid-walk; a walk then reads on from its
// next index and stops at the rebuilt list's end, since the scans clear what lies beyond it.
static void playTurn(Grid locations, Grid ground, PositionList enemyTankPositions,
                     PositionList shellPositions, PositionList fireShellPositions,
                     PositionList explosionPositions, PositionList enemySmartPositions)
{
    determinePositions(locations, ground, enemyTankPositions, shellPositions, fireShellPositions,
                       explosionPositions, enemySmartPositions);
    for (int i = 0; shellPositions[i][0] != 0; ++i)
        shellUpdate(shellPositions[i][0], shellPositions[i][1], locations, ground,
                    enemyTankPositions, explosionPositions, enemySmartPositions);
    tankUpdate(locations, ground, enemyTankPositions, explosionPositions, enemySmartPositions);
    for (int i = 0; enemyTankPositions[i][0] != 0; ++i)
        enemyTankUpdate(enemyTankPositions[i][0], enemyTankPositions[i][1], locations, ground,
                        enemyTankPositions, explosionPositions, enemySmartPositions);
    for (int i = 0; enemySmartPositions[i][0] != 0; ++i)
        enemySmartUpdate(enemySmartPositions[i][0], enemySmartPositions[i][1], locations, ground,
                         enemyTankPositions, explosionPositions, enemySmartPositions);
    determinePositions(locations, ground, enemyTankPositions, shellPositions, fireShellPositions,
                       explosionPositions, enemySmartPositions);

    for (int f = 0; f < FRAMES; ++f) {
        drawFrame(f, locations, ground, enemyTankPositions, shellPositions, fireShellPositions,
                  explosionPositions, enemySmartPositions);
        showFrame(speed);
    }
    // Keys change only here, so everything in the next turn reads the same key states.
    CL_System::keep_alive();
    CL_System::sleep(speed);
    resetPositions(locations, ground);
}

void playGame(Grid locations, Grid ground, PositionList enemyTankPositions,
              PositionList shellPositions, PositionList fireShellPositions,
              PositionList explosionPositions, PositionList enemySmartPositions)
{
    while (!keyDown(CL_KEY_ESCAPE) && level != LASTLEVEL + 1) {
        randomGenerate(ground);
        setLocations(locations, ground, level);
        levelSound->play();
        while (!keyDown(CL_KEY_ESCAPE) && nextLevel != 1)
            playTurn(locations, ground, enemyTankPositions, shellPositions, fireShellPositions,
                     explosionPositions, enemySmartPositions);
        // However the level ended: won, lost (level was set to the last) or left with Escape.
        ++level;
        nextLevel = 0;
        tankPositionX = STARTX;
        tankPositionY = STARTY;
    }
    CL_System::keep_alive();
    level = 1;
}

// The title screen waits, pumping and polling, until P starts a game or Q quits.
static void titleWait()
{
    // The viewer does not hold the game up, so a held C would start one at every pass: C is
    // let go before it opens the manual again.
    bool manualHandedOver = false;
    while (!keyDown(CL_KEY_Q) && !keyDown(CL_KEY_P)) {
        CL_System::keep_alive();
        if (keyDown(CL_KEY_Q))
            break;
        if (keyDown(CL_KEY_C) && !manualHandedOver) {
            // The build's text for the platform; the answer is ignored, though a fortified C
            // library warns unless it is taken.
            const int ignored = std::system(MANUAL_COMMAND);
            static_cast<void>(ignored);
        }
        manualHandedOver = keyDown(CL_KEY_C);
    }
    if (keyDown(CL_KEY_Q)) {
        shutDown();
        std::exit(0);
    }
}

int GAMEApp::main(int, char **)
{
    CL_ConsoleWindow console("Console", 80, 25);
    console.redirect_stdio();
    try {
        CL_SetupCore::init(false);
        CL_SetupPNG::init(false);
        CL_SetupDisplay::init(false);
        CL_Display::set_videomode(SCREENWIDTH, SCREENHEIGHT, 24, false, false, true);
        load_images();
        load_sounds();

        // The battlefield: one set for the whole run, lent to every game.
        int locations[GRIDY][GRIDX];
        int ground[GRIDY][GRIDX];
        int explosionPositions[LISTSIZE][2];
        int fireShellPositions[LISTSIZE][2];
        int shellPositions[LISTSIZE][2];
        int enemyTankPositions[LISTSIZE][2];
        int enemySmartPositions[LISTSIZE][2];

        while (!keyDown(CL_KEY_ESCAPE)) {
            splashscreen->put_screen(0, 0, 0, nullptr);
            CL_Display::flip_display(false);
            titleWait();
            playGame(locations, ground, enemyTankPositions, shellPositions, fireShellPositions,
                     explosionPositions, enemySmartPositions);
        }
        shutDown();
    } catch (CL_Error &err) {
        std::printf("Exception caught: %s\n", err.message.c_str());
        console.display_close_message();
        return -1;
    }
    return 0;
}
