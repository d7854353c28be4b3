// assets.cpp -- the picture handles and load_images, the sound handles and load_sounds
#include "assets.h"

#include <iterator>

#include "battlefield.h"

// Holds the picture and sound handles that the rest of the game draws and plays through, and fills
// them at start-up. Before main, a static object gives the PNG provider the size expected of the
// pictures; main then opens the display and calls load_images followed by load_sounds, and only
// after that puts up the title screen. The handles are shared globals that other code uses
// directly, without a null test, so both loads must finish before the first frame or turn. Neither
// load function returns a status: failure travels as CL_Error to the catch in main.
CL_Surface *ground0 = nullptr;
CL_Surface *ground1 = nullptr;
CL_Surface *ground2 = nullptr;
CL_Surface *ground3 = nullptr;
CL_Surface *ground4 = nullptr;
CL_Surface *explosion0 = nullptr;
CL_Surface *explosion1 = nullptr;
CL_Surface *explosion2 = nullptr;
CL_Surface *explosion3 = nullptr;
// The end-of-level banners: these two and the title screen and level label further down are the
// four pictures not of cell size, so a new size for one of them needs its entry in DRAWN_SIZES
// changed too.
CL_Surface *win = nullptr;
CL_Surface *lose = nullptr;
// The firing flash has eight pictures for each of the four directions, 32 handles in all. They are
// separate variables, not an array, so code that picks one by direction and frame has to name it.
CL_Surface *fireShellUp0 = nullptr;
CL_Surface *fireShellUp1 = nullptr;
CL_Surface *fireShellUp2 = nullptr;
CL_Surface *fireShellUp3 = nullptr;
CL_Surface *fireShellUp4 = nullptr;
CL_Surface *fireShellUp5 = nullptr;
CL_Surface *fireShellUp6 = nullptr;
CL_Surface *fireShellUp7 = nullptr;
CL_Surface *fireShellDown0 = nullptr;
CL_Surface *fireShellDown1 = nullptr;
CL_Surface *fireShellDown2 = nullptr;
CL_Surface *fireShellDown3 = nullptr;
CL_Surface *fireShellDown4 = nullptr;
CL_Surface *fireShellDown5 = nullptr;
CL_Surface *fireShellDown6 = nullptr;
CL_Surface *fireShellDown7 = nullptr;
CL_Surface *fireShellLeft0 = nullptr;
CL_Surface *fireShellLeft1 = nullptr;
CL_Surface *fireShellLeft2 = nullptr;
CL_Surface *fireShellLeft3 = nullptr;
CL_Surface *fireShellLeft4 = nullptr;
CL_Surface *fireShellLeft5 = nullptr;
CL_Surface *fireShellLeft6 = nullptr;
CL_Surface *fireShellLeft7 = nullptr;
CL_Surface *fireShellRight0 = nullptr;
CL_Surface *fireShellRight1 = nullptr;
CL_Surface *fireShellRight2 = nullptr;
CL_Surface *fireShellRight3 = nullptr;
CL_Surface *fireShellRight4 = nullptr;
CL_Surface *fireShellRight5 = nullptr;
CL_Surface *fireShellRight6 = nullptr;
CL_Surface *fireShellRight7 = nullptr;
CL_Surface *shellUp = nullptr;
CL_Surface *shellDown = nullptr;
CL_Surface *shellLeft = nullptr;
CL_Surface *shellRight = nullptr;
CL_Surface *smokeUp = nullptr;
CL_Surface *smokeDown = nullptr;
CL_Surface *smokeLeft = nullptr;
CL_Surface *smokeRight = nullptr;
CL_Surface *enemyTankUp = nullptr;
CL_Surface *enemyTankDown = nullptr;
CL_Surface *enemyTankLeft = nullptr;
CL_Surface *enemyTankRight = nullptr;
CL_Surface *tankUp = nullptr;
CL_Surface *tankDown = nullptr;
CL_Surface *tankLeft = nullptr;
CL_Surface *tankRight = nullptr;
CL_Surface *levelNum = nullptr;
// One picture per number, 1 to 15, with no num0. The two-digit ones are single pictures of one
// cell as well, not two digits put together. A further number needs a declaration in the header, a
// definition here and a line in load_images.
CL_Surface *num1 = nullptr;
CL_Surface *num2 = nullptr;
CL_Surface *num3 = nullptr;
CL_Surface *num4 = nullptr;
CL_Surface *num5 = nullptr;
CL_Surface *num6 = nullptr;
CL_Surface *num7 = nullptr;
CL_Surface *num8 = nullptr;
CL_Surface *num9 = nullptr;
CL_Surface *num10 = nullptr;
CL_Surface *num11 = nullptr;
CL_Surface *num12 = nullptr;
CL_Surface *num13 = nullptr;
CL_Surface *num14 = nullptr;
CL_Surface *num15 = nullptr;
// main draws this straight after the loads, so it is the first handle to be dereferenced.
CL_Surface *splashscreen = nullptr;
CL_Surface *enemySmartUp = nullptr;
CL_Surface *enemySmartDown = nullptr;
CL_Surface *enemySmartLeft = nullptr;
CL_Surface *enemySmartRight = nullptr;

// Null until load_sounds runs. The callers invoke play() through these directly, the first in a
// game being levelSound, as playGame sets up a level.
CL_Sound *shotSound = nullptr;
CL_Sound *enemyShotSound = nullptr;
CL_Sound *explosionSound = nullptr;
CL_Sound *winSound = nullptr;
CL_Sound *loseSound = nullptr;
CL_Sound *levelSound = nullptr;
CL_Sound *fasterSound = nullptr;
CL_Sound *slowerSound = nullptr;

// Every picture under images/ fills one cell but these, each drawn at its own size.
static constexpr CL_DrawnSize DRAWN_SIZES[] = {
    {"images/other/splash.png", 640, 480},  // the title screen fills the window
    {"images/other/win.png", 320, 96},      // the banners, drawn at (288, 192)
    {"images/other/lose.png", 320, 96},
    {"images/other/level.png", 64, 32},  // the level label; the level number follows at x 64
};

// Hands the sizes to the layer before main, as the application object registers itself, so that
// a picture of another size is refused by name as it loads.
static const struct RegisterSizes {
    // Runs during static initialisation, whose order relative to the application object in another
    // source file is not fixed, so nothing here may rely on that object. DRAWN_SIZES is constexpr
    // and therefore ready before any constructor runs.
    RegisterSizes()
    {
        // PIXELS is the side of a cell, the size for pictures under the prefix that the table does
        // not list. The table has static storage, so the pointer stays valid for the whole run.
        // std::size gives 4 here, and the cast turns that size_t into an int count.
        CL_PNGProvider::register_sizes("images/", PIXELS, DRAWN_SIZES,
                                       static_cast<int>(std::size(DRAWN_SIZES)));
    }
} registerSizes;

// Every picture is read the same way: its transparent pixels are never drawn.
static CL_Surface *load(const char *file)
{
    // All 80 pictures pass through this call, so a changed argument affects every one of them.
    return CL_PNGProvider::create(file, nullptr, true, false);
}

// main calls this once, after the core, PNG and display set-up and the video mode. The first
// picture that fails ends the function by exception: the handles assigned before it stay set and
// those after it stay null. A second call would replace the pointers without releasing the
// surfaces they held.
void load_images()
{
    ground0 = load("images/ground/ground0.png");
    ground1 = load("images/ground/ground1.png");
    ground2 = load("images/ground/ground2.png");
    ground3 = load("images/ground/ground3.png");
    ground4 = load("images/ground/ground4.png");
    explosion0 = load("images/other/explosion0.png");
    explosion1 = load("images/other/explosion1.png");
    explosion2 = load("images/other/explosion2.png");
    explosion3 = load("images/other/explosion3.png");
    win = load("images/other/win.png");
    lose = load("images/other/lose.png");
    // The folder names contain spaces while the file names do not, and each path must begin with
    // the registered "images/" for its size to be checked.
    fireShellUp0 = load("images/shell/fire shell up/fireshellup0.png");
    fireShellUp1 = load("images/shell/fire shell up/fireshellup1.png");
    fireShellUp2 = load("images/shell/fire shell up/fireshellup2.png");
    fireShellUp3 = load("images/shell/fire shell up/fireshellup3.png");
    fireShellUp4 = load("images/shell/fire shell up/fireshellup4.png");
    fireShellUp5 = load("images/shell/fire shell up/fireshellup5.png");
    fireShellUp6 = load("images/shell/fire shell up/fireshellup6.png");
    fireShellUp7 = load("images/shell/fire shell up/fireshellup7.png");
    fireShellDown0 = load("images/shell/fire shell down/fireshelldown0.png");
    fireShellDown1 = load("images/shell/fire shell down/fireshelldown1.png");
    fireShellDown2 = load("images/shell/fire shell down/fireshelldown2.png");
    fireShellDown3 = load("images/shell/fire shell down/fireshelldown3.png");
    fireShellDown4 = load("images/shell/fire shell down/fireshelldown4.png");
    fireShellDown5 = load("images/shell/fire shell down/fireshelldown5.png");
    fireShellDown6 = load("images/shell/fire shell down/fireshelldown6.png");
    fireShellDown7 = load("images/shell/fire shell down/fireshelldown7.png");
    fireShellLeft0 = load("images/shell/fire shell left/fireshellleft0.png");
    fireShellLeft1 = load("images/shell/fire shell left/fireshellleft1.png");
    fireShellLeft2 = load("images/shell/fire shell left/fireshellleft2.png");
    fireShellLeft3 = load("images/shell/fire shell left/fireshellleft3.png");
    fireShellLeft4 = load("images/shell/fire shell left/fireshellleft4.png");
    fireShellLeft5 = load("images/shell/fire shell left/fireshellleft5.png");
    fireShellLeft6 = load("images/shell/fire shell left/fireshellleft6.png");
    fireShellLeft7 = load("images/shell/fire shell left/fireshellleft7.png");
    fireShellRight0 = load("images/shell/fire shell right/fireshellright0.png");
    fireShellRight1 = load("images/shell/fire shell right/fireshellright1.png");
    fireShellRight2 = load("images/shell/fire shell right/fireshellright2.png");
    fireShellRight3 = load("images/shell/fire shell right/fireshellright3.png");
    fireShellRight4 = load("images/shell/fire shell right/fireshellright4.png");
    fireShellRight5 = load("images/shell/fire shell right/fireshellright5.png");
    fireShellRight6 = load("images/shell/fire shell right/fireshellright6.png");
    fireShellRight7 = load("images/shell/fire shell right/fireshellright7.png");
    shellUp = load("images/shell/shellup.png");
    shellDown = load("images/shell/shelldown.png");
    shellLeft = load("images/shell/shellleft.png");
    shellRight = load("images/shell/shellright.png");
    // The smoke pictures are never drawn, yet loaded like the rest: a missing one stops start-up.
    smokeUp = load("images/shell/smokeup.png");
    smokeDown = load("images/shell/smokedown.png");
    smokeLeft = load("images/shell/smokeleft.png");
    smokeRight = load("images/shell/smokeright.png");
    enemyTankUp = load("images/enemy tank/enemytankup.png");
    enemyTankDown = load("images/enemy tank/enemytankdown.png");
    enemyTankLeft = load("images/enemy tank/enemytankleft.png");
    enemyTankRight = load("images/enemy tank/enemytankright.png");
    tankUp = load("images/tank/tankup.png");
    tankDown = load("images/tank/tankdown.png");
    tankLeft = load("images/tank/tankleft.png");
    tankRight = load("images/tank/tankright.png");
    levelNum = load("images/other/level.png");
    // The digits in the file name match the handle; a mismatch would load without complaint, since
    // these pictures share one size, and show the wrong level number.
    num1 = load("images/other/num1.png");
    num2 = load("images/other/num2.png");
    num3 = load("images/other/num3.png");
    num4 = load("images/other/num4.png");
    num5 = load("images/other/num5.png");
    num6 = load("images/other/num6.png");
    num7 = load("images/other/num7.png");
    num8 = load("images/other/num8.png");
    num9 = load("images/other/num9.png");
    num10 = load("images/other/num10.png");
    num11 = load("images/other/num11.png");
    num12 = load("images/other/num12.png");
    num13 = load("images/other/num13.png");
    num14 = load("images/other/num14.png");
    num15 = load("images/other/num15.png");
    splashscreen = load("images/other/splash.png");
    enemySmartUp = load("images/enemy smart/enemysmartup.png");
    enemySmartDown = load("images/enemy smart/enemysmartdown.png");
    enemySmartLeft = load("images/enemy smart/enemysmartleft.png");
    enemySmartRight = load("images/enemy smart/enemysmartright.png");
}

// A return from here does not prove that the files are good. The reading waits for the first frame
// shown, which is the title screen's flip in main; that flip lies inside the same try block, so a
// bad sound still ends start-up with the printed message.
void load_sounds()
{
    // shotOf picks between this and the next by the code of the vehicle that fires.
    shotSound = CL_Sound::load("sounds/shot.wav");
    enemyShotSound = CL_Sound::load("sounds/enemy_shot.wav");
    explosionSound = CL_Sound::load("sounds/explosion.wav");
    winSound = CL_Sound::load("sounds/win.wav");
    loseSound = CL_Sound::load("sounds/lose.wav");
    levelSound = CL_Sound::load("sounds/level.wav");
    // Played when speed drops by 2, for instance from 6 to 4: speed is a delay, so a smaller value
    // is a quicker game.
    fasterSound = CL_Sound::load("sounds/faster.wav");
    slowerSound = CL_Sound::load("sounds/slower.wav");
}
