# The standalone app is our own application (the mastering desk) around the panel,
# in place of the framework's default wrapper. Its parts live in a library that the
# app and its tests share; saving masters uses the renderer's core and report libraries.

add_library(ondrel_desk STATIC
    source/standalone/AudioSettings.cpp
    source/standalone/AudioSettings.h
    source/standalone/BackgroundJob.h
    source/standalone/DeskArguments.cpp
    source/standalone/DeskArguments.h
    source/standalone/DeskControls.h
    source/standalone/DeskFormat.cpp
    source/standalone/DeskFormat.h
    source/standalone/DeskLook.cpp
    source/standalone/DeskLook.h
    source/standalone/DeskView.cpp
    source/standalone/DeskView.h
    source/standalone/ExportJob.cpp
    source/standalone/ExportJob.h
    source/standalone/FileDialogs.cpp
    source/standalone/FileDialogs.h
    source/standalone/LoudnessGraph.cpp
    source/standalone/LoudnessGraph.h
    source/standalone/LoudnessMatch.cpp
    source/standalone/LoudnessMatch.h
    source/standalone/MainWindow.cpp
    source/standalone/MainWindow.h
    source/standalone/MasterFigures.cpp
    source/standalone/MasterFigures.h
    source/standalone/MatchRow.cpp
    source/standalone/MatchRow.h
    source/standalone/Player.cpp
    source/standalone/Player.h
    source/standalone/RenderBridge.cpp
    source/standalone/RenderBridge.h
    source/standalone/ReportView.cpp
    source/standalone/ReportView.h
    source/standalone/SaveRow.cpp
    source/standalone/SaveRow.h
    source/standalone/SongHeader.cpp
    source/standalone/SongHeader.h
    source/standalone/TransportRow.cpp
    source/standalone/TransportRow.h)
ondrel_use_shared_code(ondrel_desk)
target_include_directories(ondrel_desk PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone")
target_link_libraries(ondrel_desk PRIVATE ondrel_render_report ondrel_render_core OndrelData)

# Our own entry point answers the command line (--help, --version, a wrong one, no
# display) before the framework opens a window.
target_compile_definitions(Ondrel_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT=1)
target_sources(Ondrel_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone/DeskApplication.cpp")
set_source_files_properties(source/standalone/DeskApplication.cpp PROPERTIES COMPILE_OPTIONS "${ONDREL_WARNING_FLAGS}")
target_include_directories(Ondrel_Standalone PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/source/standalone")
target_link_libraries(Ondrel_Standalone PRIVATE ondrel_desk ondrel_render_report ondrel_render_core)
