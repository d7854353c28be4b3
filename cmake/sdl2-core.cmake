# sdl2-core.cmake -- SDL2's portable core, the source files that web-libs and windows-libs both
# compile beside their platform's back-ends; sets sdl (SDL2_SOURCE's src folder) and sdl_core.
set(sdl ${SDL2_SOURCE}/src)
file(GLOB sdl_core
  ${sdl}/*.c ${sdl}/atomic/*.c ${sdl}/audio/*.c ${sdl}/cpuinfo/*.c ${sdl}/dynapi/*.c
  ${sdl}/events/*.c ${sdl}/file/*.c ${sdl}/haptic/*.c ${sdl}/hidapi/SDL_hidapi.c
  ${sdl}/joystick/*.c ${sdl}/libm/*.c ${sdl}/locale/*.c ${sdl}/misc/*.c ${sdl}/power/*.c
  ${sdl}/render/*.c ${sdl}/render/software/*.c ${sdl}/sensor/*.c ${sdl}/stdlib/*.c
  ${sdl}/thread/*.c ${sdl}/timer/*.c ${sdl}/video/*.c ${sdl}/video/yuv2rgb/*.c)
