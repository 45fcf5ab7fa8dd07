# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
# CPack's Debian generator stamps every file and archive of the package with
# the time in SOURCE_DATE_EPOCH when that is set, and with the present time
# otherwise, which makes each run's package differ. When cpack's own
# environment does not set it, it is set here to the time of the changelog's
# entry, as dpkg-parsechangelog (dpkg-dev, which the generator needs anyway)
# reads it, so that the same sources give the same package on every run.
if(CPACK_GENERATOR STREQUAL "DEB" AND "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  find_program(PARSECHANGELOG dpkg-parsechangelog)
  if(NOT PARSECHANGELOG)
    message(FATAL_ERROR "dpkg-parsechangelog, which reads the changelog's date for the package's "
                        "files, was not found (on Debian: apt-get install dpkg-dev)")
  endif()
  execute_process(COMMAND ${PARSECHANGELOG} -l "${CPACK_MINISH_CHANGELOG}" -S Timestamp
                  OUTPUT_VARIABLE package_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT package_time MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no date in ${CPACK_MINISH_CHANGELOG} for the package's files")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${package_time}")
endif()
