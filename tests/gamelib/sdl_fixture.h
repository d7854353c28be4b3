// sdl_fixture.h -- what the SDL2 back-end's suites share: the back-end started on the dummy video
// driver, PNG files made on the spot, the window's pixels and pushed key events
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "gamelib/gamelib.h"
#include "gamelib/sdl_backend.h"

std::string bigEndian(uint32_t value);
// A PNG chunk of that type, its length and CRC included.
std::string chunk(const std::string &type, const std::string &data);
// A PNG file: rows holds each row's bytes without the filter byte; plte and trns may be empty.
std::string png(uint32_t width, uint32_t height, char colorType, const std::string &rows,
                const std::string &plte = "", const std::string &trns = "");

// The test pictures' folder, this run's own, ending in a slash; removed when the suite ends.
extern std::string scratch;
// Writes the bytes to that name in scratch; returns the file's path.
std::string write(const std::string &name, const std::string &bytes);

// A 4 x 4 opaque blue square.
extern const std::string BLUE_SQUARE;

SDL_Color windowPixel(int x, int y);
void expectPixel(int x, int y, int r, int g, int b);
void press(SDL_Scancode code, Uint32 type, Uint8 repeat = 0);

// The back-end started once for the suite, its window open at the frame's size.
class SdlBackend : public testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
};
