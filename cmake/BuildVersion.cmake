# The version of a build: the project's, and in a git checkout the commit it is built from,
# as 0.1.0+git20261214.130512.dedce69 (the commit's time in UTC, then its short hash). Every
# build is told apart by --version and dpkg, and a later commit's package upgrades an earlier
# one's (Debian compares the date and time as numbers). Outside a checkout, or where git
# refuses the checkout (another user's), the project's version alone.
#   bc_version_of(<variable> <base version> <source folder>)
# Also run by the tests: cmake -DBASE=0.1.0 -DSOURCE=<folder> -P BuildVersion.cmake
function(bc_version_of variable base source)
  set(version ${base})
  find_program(BC_GIT git)
  if(BC_GIT AND EXISTS ${source}/.git)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${BC_GIT} -C ${source} log -1
              --format=%cd.%h --date=format-local:%Y%m%d.%H%M%S
      OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND commit MATCHES "^[0-9]+\\.[0-9]+\\.[0-9a-f]+$")
      set(version ${base}+git${commit})
    endif()
  endif()
  set(${variable} ${version} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  bc_version_of(version ${BASE} ${SOURCE})
  message(${version})
endif()
