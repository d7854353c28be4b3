# SDL2_imageConfig.cmake -- SDL2_image (PNG only) for the browser, as installed by cmake/web-image
get_filename_component(_sdl2_image_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET SDL2_image::SDL2_image)
  add_library(SDL2_image::SDL2_image STATIC IMPORTED)
  set_target_properties(SDL2_image::SDL2_image PROPERTIES
    IMPORTED_LOCATION "${_sdl2_image_prefix}/lib/libSDL2_image.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_sdl2_image_prefix}/include/SDL2"
    INTERFACE_LINK_LIBRARIES SDL2::SDL2)
endif()
