# What a user installs: the program (stripped), its manual page and the
# users' documentation, with the licence and the changelog; and the Debian
# package of all of it, as lintian wants one.
include(${CMAKE_CURRENT_LIST_DIR}/copyright.cmake)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvalen)
set(CPACK_PACKAGE_CONTACT "morvalen developers <morvalen@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# No apostrophe or quotation mark in it: CPack reads the file with them made
# into XML entities.
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_CURRENT_LIST_DIR}/description)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_STRIP_FILES ON)

# The changelog names the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^morvalen \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog does not start with version ${PROJECT_VERSION}")
endif()

set(packaging_dir ${CMAKE_BINARY_DIR}/packaging)
morvalen_write_debian_copyright(${CMAKE_SOURCE_DIR}/LICENSE ${packaging_dir}/copyright)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/changelog)

# The manual page and the changelog go compressed, with no name or time
# stamp in the gzip header, so the same sources give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(source docs/morvalen.1 packaging/changelog)
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${packaging_dir}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${source} ${packaging_dir}/${name}
    COMMAND ${GZIP_PROGRAM} -9nf ${packaging_dir}/${name}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${packaging_dir}/${name}.gz)
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed})

# The installed program is stripped whether or not --strip is given, and
# loses the compilers' version notes (.comment) as well.
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS morvalen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  execute_process(
    COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/morvalen\"
    COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${packaging_dir}/morvalen.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/host-mapping.md docs/terminal.md
  ${packaging_dir}/copyright ${packaging_dir}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME morvalen)

include(CPack)
