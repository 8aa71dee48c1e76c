# The third-party libraries of the Windows build: the static libraries that
# scripts/build-windows-deps.sh installs into QUENDA_THIRD_PARTY, offered under
# the target names that pkg-config gives them on Linux.
find_package(SDL2 CONFIG REQUIRED)
find_package(Ogg CONFIG REQUIRED)
find_package(Vorbis CONFIG REQUIRED)

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
add_library(PkgConfig::VORBIS INTERFACE IMPORTED)
target_link_libraries(PkgConfig::VORBIS INTERFACE Vorbis::vorbisfile Vorbis::vorbis Ogg::ogg)
add_library(PkgConfig::VORBISENC INTERFACE IMPORTED)
target_link_libraries(PkgConfig::VORBISENC INTERFACE Vorbis::vorbisenc)
