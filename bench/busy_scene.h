// busy_scene.h -- the fixed busy level-14 scene that the frame benchmarks draw
#pragma once

#include "test_support.h"

// "level 14, seed 14": built by buildBusyScene(), the same in every run and every program.
extern BattlefieldArrays busyScene;

// Sets the library up and opens the window as the game does, reading images/ (and, with the first
// frame shown, sounds/) from the working folder; false (with the error written out) when it cannot.
bool startLibrary();
void stopLibrary();

// The entries of a position list before its end mark.
int count(PositionList list);
// Builds the scene and writes out what it holds.
void buildBusyScene();
// The draw calls of frame f of the turn loop, in its order.
void composeFrame(int f);
