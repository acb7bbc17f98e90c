# Man pages and the changelog, installed compressed (gzip -9n, as Debian wants
# them); in man pages @DATADIR@ becomes where the program's files are
# installed. The prefix is the install's own: cmake --install --prefix, or the
# package's /usr (CPack installs under DESTDIR with that prefix).
include(GNUInstallDirs)
find_program(MOKUREN_GZIP gzip)

# Installs source as <destination>/<name>.gz.
function(mokuren_install_gz source destination name)
  install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    file(READ \"${source}\" page)
    string(REPLACE \"@DATADIR@\" \"\${prefix}/${CMAKE_INSTALL_DATADIR}/mokuren\" page \"\${page}\")
    set(staged \"${CMAKE_BINARY_DIR}/gz/${name}\")
    file(WRITE \"\${staged}\" \"\${page}\")
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    if(EXISTS \"${MOKUREN_GZIP}\")
      message(STATUS \"Installing: \${dir}/${name}.gz\")
      execute_process(COMMAND \"${MOKUREN_GZIP}\" -9n -c \"\${staged}\" OUTPUT_FILE \"\${dir}/${name}.gz\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"gzip failed on ${name}\")
      endif()
    else()
      message(STATUS \"Installing: \${dir}/${name}\")
      file(COPY \"\${staged}\" DESTINATION \"\${dir}\")
    endif()
  ")
endfunction()

function(mokuren_install_man source)
  get_filename_component(name "${source}" NAME)
  mokuren_install_gz("${source}" "${CMAKE_INSTALL_MANDIR}/man1" "${name}")
endfunction()
