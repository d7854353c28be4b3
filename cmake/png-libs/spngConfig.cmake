# spngConfig.cmake -- static libspng and its zlib, as installed by cmake/png-libs
get_filename_component(_spng_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET spng::spng)
  add_library(spng::zlib STATIC IMPORTED)
  set_target_properties(spng::zlib PROPERTIES
    IMPORTED_LOCATION "${_spng_prefix}/lib/libz.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_spng_prefix}/include")
  add_library(spng::spng STATIC IMPORTED)
  set_target_properties(spng::spng PROPERTIES
    IMPORTED_LOCATION "${_spng_prefix}/lib/libspng.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_spng_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS SPNG_STATIC
    INTERFACE_LINK_LIBRARIES spng::zlib)
endif()
set(spng_FOUND TRUE)
