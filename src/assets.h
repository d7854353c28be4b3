// assets.h -- the 80 picture handles and the 8 sound handles, and their loading at start-up
#pragma once

#include "gamelib/gamelib.h"

// One handle per picture, null until load_images sets it; the surfaces live until the process ends.
extern CL_Surface *ground0;
extern CL_Surface *ground1;
extern CL_Surface *ground2;
extern CL_Surface *ground3;
extern CL_Surface *ground4;
extern CL_Surface *explosion0;
extern CL_Surface *explosion1;
extern CL_Surface *explosion2;
extern CL_Surface *explosion3;
extern CL_Surface *win;
extern CL_Surface *lose;
extern CL_Surface *fireShellUp0;
extern CL_Surface *fireShellUp1;
extern CL_Surface *fireShellUp2;
extern CL_Surface *fireShellUp3;
extern CL_Surface *fireShellUp4;
extern CL_Surface *fireShellUp5;
extern CL_Surface *fireShellUp6;
extern CL_Surface *fireShellUp7;
extern CL_Surface *fireShellDown0;
extern CL_Surface *fireShellDown1;
extern CL_Surface *fireShellDown2;
extern CL_Surface *fireShellDown3;
extern CL_Surface *fireShellDown4;
extern CL_Surface *fireShellDown5;
extern CL_Surface *fireShellDown6;
extern CL_Surface *fireShellDown7;
extern CL_Surface *fireShellLeft0;
extern CL_Surface *fireShellLeft1;
extern CL_Surface *fireShellLeft2;
extern CL_Surface *fireShellLeft3;
extern CL_Surface *fireShellLeft4;
extern CL_Surface *fireShellLeft5;
extern CL_Surface *fireShellLeft6;
extern CL_Surface *fireShellLeft7;
extern CL_Surface *fireShellRight0;
extern CL_Surface *fireShellRight1;
extern CL_Surface *fireShellRight2;
extern CL_Surface *fireShellRight3;
extern CL_Surface *fireShellRight4;
extern CL_Surface *fireShellRight5;
extern CL_Surface *fireShellRight6;
extern CL_Surface *fireShellRight7;
extern CL_Surface *shellUp;
extern CL_Surface *shellDown;
extern CL_Surface *shellLeft;
extern CL_Surface *shellRight;
extern CL_Surface *smokeUp;
extern CL_Surface *smokeDown;
extern CL_Surface *smokeLeft;
extern CL_Surface *smokeRight;
extern CL_Surface *enemyTankUp;
extern CL_Surface *enemyTankDown;
extern CL_Surface *enemyTankLeft;
extern CL_Surface *enemyTankRight;
extern CL_Surface *tankUp;
extern CL_Surface *tankDown;
extern CL_Surface *tankLeft;
extern CL_Surface *tankRight;
extern CL_Surface *levelNum;
extern CL_Surface *num1;
extern CL_Surface *num2;
extern CL_Surface *num3;
extern CL_Surface *num4;
extern CL_Surface *num5;
extern CL_Surface *num6;
extern CL_Surface *num7;
extern CL_Surface *num8;
extern CL_Surface *num9;
extern CL_Surface *num10;
extern CL_Surface *num11;
extern CL_Surface *num12;
extern CL_Surface *num13;
extern CL_Surface *num14;
extern CL_Surface *num15;
extern CL_Surface *splashscreen;
extern CL_Surface *enemySmartUp;
extern CL_Surface *enemySmartDown;
extern CL_Surface *enemySmartLeft;
extern CL_Surface *enemySmartRight;

// Reads every picture, in a fixed order; a picture that cannot be read raises CL_Error.
void load_images();

// One handle per sound, null until load_sounds sets it; like the pictures, they live until the
// process ends.
extern CL_Sound *shotSound;       // the player fires a shell
extern CL_Sound *enemyShotSound;  // an enemy tank or smart enemy fires one
extern CL_Sound *explosionSound;  // a vehicle is destroyed
extern CL_Sound *winSound;        // the banner of a level won
extern CL_Sound *loseSound;       // the banner of the game lost
extern CL_Sound *levelSound;      // a level starts
extern CL_Sound *fasterSound;     // Z steps the pace faster
extern CL_Sound *slowerSound;     // X steps it slower

// Hands every sound file to the layer, which reads them with the first frame shown; a sound that
// cannot be read then raises CL_Error.
void load_sounds();
