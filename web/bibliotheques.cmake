# libsoxr and libsndfile for the page, compiled with emscripten from Debian's source
# packages, at the versions the command line runs. Static, without SIMD (WebAssembly
# runs soxr's plain double-precision engine, which the command line's gives the same
# bytes as for its quality),
# without external codecs: the browser decodes what libsndfile then does not read.
include(ExternalProject)
set(prefixe_web ${CMAKE_BINARY_DIR}/bibliotheques)
set(options_web -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_INSTALL_PREFIX=${prefixe_web} -DBUILD_SHARED_LIBS=OFF)
ExternalProject_Add(soxr_web
  DOWNLOAD_COMMAND ${CMAKE_SOURCE_DIR}/scripts/source-debian.sh libsoxr libsoxr-dev <SOURCE_DIR>
  # (Its plain 32-bit engines stay: without them, soxr would take the variable-rate one
  # for every quality.)
  CMAKE_ARGS ${options_web} -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
             -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DWITH_DEV_TRACE=OFF
  BUILD_BYPRODUCTS ${prefixe_web}/lib/libsoxr.a)
ExternalProject_Add(sndfile_web
  DOWNLOAD_COMMAND ${CMAKE_SOURCE_DIR}/scripts/source-debian.sh libsndfile libsndfile1-dev
                   <SOURCE_DIR>
  CMAKE_ARGS ${options_web} -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF
             -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF
             -DINSTALL_MANPAGES=OFF -DINSTALL_PKGCONFIG_MODULE=OFF
  BUILD_BYPRODUCTS ${prefixe_web}/lib/libsndfile.a)
file(MAKE_DIRECTORY ${prefixe_web}/include)
foreach(nom soxr sndfile)
  add_library(${nom}_page STATIC IMPORTED)
  set_target_properties(${nom}_page PROPERTIES IMPORTED_LOCATION ${prefixe_web}/lib/lib${nom}.a
                                               INTERFACE_INCLUDE_DIRECTORIES ${prefixe_web}/include)
  add_dependencies(${nom}_page ${nom}_web)
endforeach()
