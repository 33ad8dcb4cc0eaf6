# Checks the layering of the sources: the model (records, formats, pure logic) includes
# no Qt header at all; the drawing layer includes no widget header.
set(violations "")

file(GLOB_RECURSE model_sources
  ${SOURCE_DIR}/src/record/*.h ${SOURCE_DIR}/src/record/*.cpp
  ${SOURCE_DIR}/src/judgement/*.h ${SOURCE_DIR}/src/judgement/*.cpp
  ${SOURCE_DIR}/src/corrections/Lookup*.h ${SOURCE_DIR}/src/corrections/Lookup*.cpp
  ${SOURCE_DIR}/src/corrections/CorrectionTable*.h ${SOURCE_DIR}/src/corrections/CorrectionTable*.cpp
  ${SOURCE_DIR}/src/corrections/PeakSearch.h ${SOURCE_DIR}/src/corrections/PeakSearch.cpp
  ${SOURCE_DIR}/src/corrections/ShippedStandards.h ${SOURCE_DIR}/src/corrections/ShippedStandards.cpp
  ${SOURCE_DIR}/src/graph/PlotScales.h ${SOURCE_DIR}/src/graph/PlotScales.cpp
  ${SOURCE_DIR}/src/graph/TraceIndex.h ${SOURCE_DIR}/src/graph/TraceIndex.cpp
  ${SOURCE_DIR}/src/graph/Zoom.h ${SOURCE_DIR}/src/graph/Zoom.cpp
  ${SOURCE_DIR}/src/graph/MarkerSearch.h ${SOURCE_DIR}/src/graph/MarkerSearch.cpp
  ${SOURCE_DIR}/src/corrections/FinalTestRows.h ${SOURCE_DIR}/src/corrections/FinalTestRows.cpp)
# Window classes (CRavurDoc and the like) live beside the logic they drive but belong
# to the window layer.
list(FILTER model_sources EXCLUDE REGEX "/C[A-Z][A-Za-z]+\\.(h|cpp)$")
foreach(f ${model_sources})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|Qt)")
  if(lines)
    list(APPEND violations "${f}: ${lines}")
  endif()
endforeach()

# The platform layer draws (Qt Gui) but shows no windows, except the message box sink.
file(GLOB platform_sources ${SOURCE_DIR}/src/platform/*.h ${SOURCE_DIR}/src/platform/*.cpp)
list(FILTER platform_sources EXCLUDE REGEX "/QtMessageSink\\.(h|cpp)$")
foreach(f ${platform_sources})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets|QWidget|QDialog|QMainWindow|QApplication|QMessageBox)")
  if(lines)
    list(APPEND violations "${f}: ${lines}")
  endif()
endforeach()

file(GLOB_RECURSE draw_sources ${SOURCE_DIR}/src/report/*.h ${SOURCE_DIR}/src/report/*.cpp
  ${SOURCE_DIR}/src/graph/PlotFrame.* ${SOURCE_DIR}/src/graph/LimitLines.* ${SOURCE_DIR}/src/graph/Traces.*
  ${SOURCE_DIR}/src/graph/Marker.* ${SOURCE_DIR}/src/graph/MarkerMeasures.*
  ${SOURCE_DIR}/src/graph/ReferenceTraces.*)
list(FILTER draw_sources EXCLUDE REGEX "/C[A-Z][A-Za-z]+\\.(h|cpp)$")
# The print and print-setup dialogs belong to the window layer.
list(FILTER draw_sources EXCLUDE REGEX "/report/Printing\\.(h|cpp)$")
foreach(f ${draw_sources})
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](QtWidgets|QtPrintSupport|QWidget|QDialog|QMainWindow|QApplication|QPrintDialog|QPageSetupDialog)")
  if(lines)
    list(APPEND violations "${f}: ${lines}")
  endif()
endforeach()

if(violations)
  message(FATAL_ERROR "layering violated:\n${violations}")
endif()
message(STATUS "layers: ok")
