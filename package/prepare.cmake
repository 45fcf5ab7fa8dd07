# Run by CPack on the package's tree before it is packed, to put the files
# in the form that Debian asks for. The programs lose their symbols and the
# compiler's notes, as Debian's own packaging strips them. The manual pages
# and the changelog are compressed with gzip at its best level and without
# a name or a time stamp in the header, so that the same sources give the
# same package.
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
