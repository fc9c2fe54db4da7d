# The package's copyright file, in Debian's machine-readable format, made
# from the LICENSE at the root: its copyright line and its permission text,
# so the two never say different things.
function(morvalen_write_debian_copyright license_file output_file)
  file(STRINGS "${license_file}" copyright_line REGEX "^Copyright ")
  list(LENGTH copyright_line copyright_lines)
  if(NOT copyright_lines EQUAL 1)
    message(FATAL_ERROR "${license_file}: expected one Copyright line")
  endif()
  string(REGEX REPLACE "^Copyright \\([cC]\\) " "" holders "${copyright_line}")

  file(READ "${license_file}" license)
  string(FIND "${license}" "Permission is hereby granted" start)
  if(start LESS 0)
    message(FATAL_ERROR "${license_file}: no permission text")
  endif()
  string(SUBSTRING "${license}" ${start} -1 permission)
  string(STRIP "${permission}" permission)
  # In a field's continuation lines every line starts with a blank, and an
  # empty line is a lone full stop.
  string(REPLACE "\n\n" "\n.\n" permission "${permission}")
  string(REPLACE "\n" "\n " permission "${permission}")

  file(WRITE "${output_file}"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "Upstream-Contact: ${CPACK_PACKAGE_CONTACT}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holders}\n"
    "License: Expat\n"
    " ${permission}\n")
endfunction()
