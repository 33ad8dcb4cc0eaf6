# Fails when a text of the sources has no finished translation: lupdate is run on the
# sources into a copy of each .ts in WORK_DIR (the kept file is not touched), and every
# message of the copy that is unfinished, empty or new is named.
#   -DLUPDATE=... -DSOURCE_DIR=<tree of sources> -DTS_FILES=<a;b> -DWORK_DIR=...
#   -DOPTIONS=<lupdate options, ;-separated>
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")
foreach(ts IN LISTS TS_FILES)
  get_filename_component(name ${ts} NAME)
  set(copy ${WORK_DIR}/${name})
  file(COPY_FILE ${ts} ${copy})
  execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${SOURCE_DIR} -ts ${copy}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed on ${name}:\n${out}")
  endif()
  file(READ ${copy} text)
  # One message at a time: split the file at its message ends.
  string(REPLACE "</message>" "</message>;" messages "${text}")
  foreach(m IN LISTS messages)
    if(NOT m MATCHES "<message")
      continue()
    endif()
    # Texts gone from the sources are kept as vanished; they need no translation.
    if(m MATCHES "type=\"(vanished|obsolete)\"")
      continue()
    endif()
    if(m MATCHES "type=\"unfinished\"" OR m MATCHES "<translation></translation>"
       OR m MATCHES "<translation/>")
      string(REGEX MATCH "<source>([^<]*)</source>" source "${m}")
      string(APPEND failures "  ${name}: ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "texts without a finished translation (translate them in the .ts after "
                      "`cmake --build build --target ravur_lupdate`):\n${failures}")
endif()
message(STATUS "every text has its translation")
