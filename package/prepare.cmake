# Run by CPack on the package's tree before it is packed, to put the files
# in the form that Debian asks for. The programs lose their symbols and the
# compiler's notes, as Debian's own packaging strips them. The manual pages
# and the changelog are compressed with gzip at its best level and without
# a name or a time stamp in the header, so that the same sources give the
# same package. An i386 package's dependencies are made ready last.
set(tree "${CPACK_TEMPORARY_DIRECTORY}")

file(GLOB programs "${tree}/*/bin/*")
file(GLOB_RECURSE compress "${tree}/*/share/man/*.[1-9]" "${tree}/*/share/doc/*/changelog")
if(NOT programs OR NOT compress)
  message(FATAL_ERROR "no program, manual page or changelog found in ${tree}")
endif()
if(NOT CPACK_MINISH_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status}")
  endif()
endfunction()

foreach(f IN LISTS programs)
  run("${CPACK_MINISH_STRIP}" --remove-section=.comment --remove-section=.note "${f}")
endforeach()
foreach(f IN LISTS compress)
  run(gzip -9nf "${f}")
endforeach()

# An i386 package (the 32-bit x86 builds') depends on that architecture's
# libraries, whatever machine makes it. dpkg-shlibdeps, which CPack runs
# after this script, looks for the libraries of the programs in the folders
# of the architecture that DEB_HOST_ARCH names before all others, as in a
# Debian cross build. It takes a library missing there from the folders of
# the 64-bit system's 32-bit copies instead (lib32stdc++6 and the like),
# packages that no i386 system has; so every library that the programs need
# must be there first.
if(CPACK_DEBIAN_PACKAGE_ARCHITECTURE STREQUAL "i386")
  set(ENV{DEB_HOST_ARCH} i386)
  if(NOT CPACK_MINISH_READELF)
    message(FATAL_ERROR "no readelf program was found when the build was configured")
  endif()
  set(missing)
  foreach(f IN LISTS programs)
    execute_process(COMMAND "${CPACK_MINISH_READELF}" --dynamic "${f}" OUTPUT_VARIABLE dynamic
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CPACK_MINISH_READELF} --dynamic ${f}: ${status}")
    endif()
    string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
    foreach(entry IN LISTS needed)
      string(REGEX REPLACE "^Shared library: \\[(.*)\\]$" "\\1" library "${entry}")
      if(NOT EXISTS /lib/i386-linux-gnu/${library} AND NOT EXISTS /usr/lib/i386-linux-gnu/${library})
        list(APPEND missing ${library})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(REMOVE_DUPLICATES missing)
    list(JOIN missing " " missing)
    message(FATAL_ERROR "The i386 package's dependencies are taken from the i386 architecture's "
                        "libraries, and it has none of these: ${missing}. Install the i386 packages "
                        "that hold them (on Debian, after dpkg --add-architecture i386 and apt-get "
                        "update).")
  endif()
endif()
