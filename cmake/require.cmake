# Every room is required: a missing dependency stops the configure step and names the Debian
# package that provides it (scripts/install-deps.sh installs them all).
function(tarnu_require found what package)
  if(NOT ${found})
    message(FATAL_ERROR "${what} not found: install Debian's ${package} "
                        "(apt-get install ${package}, or bash scripts/install-deps.sh)")
  endif()
endfunction()

# pkg-config modules as one imported target PkgConfig::<prefix>, or the configure step stops.
function(tarnu_require_pkg prefix package)
  find_package(PkgConfig QUIET)
  tarnu_require(PkgConfig_FOUND "pkg-config" pkg-config)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${ARGN})
  tarnu_require(${prefix}_FOUND "pkg-config module(s) ${ARGN}" ${package})
endfunction()
