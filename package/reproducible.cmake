# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
# CPack's Debian generator stamps every file and archive of the package with
# the time in SOURCE_DATE_EPOCH when that is set, and with the present time
# otherwise, which makes each run's package differ. When cpack's own
# environment does not set it, it is set here to the time chosen when the
# build was configured (CPACK_MINISH_SOURCE_DATE_EPOCH), so that the same
# build gives the same package on every run.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  if(NOT CPACK_MINISH_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no time for the package's files was set when the build was configured")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_MINISH_SOURCE_DATE_EPOCH}")
endif()
