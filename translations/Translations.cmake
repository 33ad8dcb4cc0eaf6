# The English translation: translations/ravur_en.ts holds the program's Chinese texts
# with their English; `cmake --build build --target ravur_lupdate` brings it up to date
# with the sources, the build makes the .qm the program loads.

set(RAVUR_TS_FILES ${CMAKE_CURRENT_LIST_DIR}/ravur_en.ts)
# The program's own spellings of the translation calls: a fixed text marked where it is
# defined, a text translated in code without Qt. No line numbers, so that the file
# changes only with the texts.
set(RAVUR_LUPDATE_OPTIONS
    -silent -locations none -source-language zh_CN -target-language en
    -tr-function-alias QT_TRANSLATE_NOOP+=RAVUR_TRANSLATE_NOOP,translate+=TrText)

set(RAVUR_QM_FILES)
foreach(ts IN LISTS RAVUR_TS_FILES)
  get_filename_component(name ${ts} NAME_WE)
  set(qm ${RAVUR_TRANSLATIONS_BUILD_DIR}/${name}.qm)
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${RAVUR_TRANSLATIONS_BUILD_DIR}
    COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts}
    COMMENT "Building the translation ${name}.qm")
  list(APPEND RAVUR_QM_FILES ${qm})
endforeach()
add_custom_target(ravur_translations ALL DEPENDS ${RAVUR_QM_FILES})

add_custom_target(ravur_lupdate
  COMMAND Qt6::lupdate ${RAVUR_LUPDATE_OPTIONS} ${PROJECT_SOURCE_DIR}/src -ts ${RAVUR_TS_FILES}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  COMMENT "Updating the translations from the sources"
  VERBATIM)
