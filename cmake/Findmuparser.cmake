# Finds muparser: muparser::muparser
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_MUPARSER QUIET muparser)
endif()
find_path(MUPARSER_INCLUDE_DIR muParser.h HINTS ${PC_MUPARSER_INCLUDE_DIRS} PATH_SUFFIXES muparser)
find_library(MUPARSER_LIBRARY NAMES muparser HINTS ${PC_MUPARSER_LIBRARY_DIRS})
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(muparser DEFAULT_MSG MUPARSER_LIBRARY MUPARSER_INCLUDE_DIR)
if(muparser_FOUND AND NOT TARGET muparser::muparser)
  add_library(muparser::muparser UNKNOWN IMPORTED)
  set_target_properties(muparser::muparser PROPERTIES
    IMPORTED_LOCATION "${MUPARSER_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MUPARSER_INCLUDE_DIR}")
endif()
mark_as_advanced(MUPARSER_INCLUDE_DIR MUPARSER_LIBRARY)
