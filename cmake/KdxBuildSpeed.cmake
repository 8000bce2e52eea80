# What keeps a cold build short on a small machine (two cores): each idea
# has one switch, and none of them changes what the programs do.
#
#   KDX_UNITY             libraries, modules and programs compile their
#                         sources in unity batches (KDX_UNITY_BATCH)
#   KDX_TEST_UNITY        test programs compile their sources in unity
#                         batches, so the GoogleTest, Qt and fixture headers
#                         are read and their inline code generated once a
#                         batch rather than once a file
#   KDX_TEST_UNITY_BATCH  sources a batch at most (0: one batch a program)
#   KDX_QT_PCH            precompiled Qt headers: one for the viewer's Qt
#                         libraries, one (with GoogleTest) that every test
#                         program using Qt Widgets reuses
#   KDX_DEBUG_INFO        the debug information of the build types that
#                         have some (RelWithDebInfo, Debug): -g1 (line
#                         tables: backtraces and profiles) by default, -g
#                         for a debugger's full view of variables
#   KDX_LINKER            auto: mold, else lld, when present; or mold, lld,
#                         or default (the compiler's own choice)
#
# A source that cannot share a batch (its file-local names collide with
# another's) is kept out with
#   kdx_unity_alone(<target> <file>...)

option(KDX_UNITY "Compile libraries, modules and programs in unity batches" ON)
set(KDX_UNITY_BATCH 8 CACHE STRING "Sources a unity batch of a library, module or program holds at most")
option(KDX_TEST_UNITY "Compile the test programs in unity batches" ON)
set(KDX_TEST_UNITY_BATCH 16 CACHE STRING "Sources a unity batch of a test program holds at most (0: all)")
option(KDX_QT_PCH "Precompile the Qt headers of the viewer libraries and the Qt test programs" ON)
set(KDX_DEBUG_INFO "-g1" CACHE STRING "Debug information of RelWithDebInfo and Debug builds (-g1, -g ...)")
set(KDX_LINKER "auto" CACHE STRING "Linker: auto, mold, lld or default")
set_property(CACHE KDX_LINKER PROPERTY STRINGS auto mold lld default)

# The Qt headers most of the viewer's files include.
set(KDX_QT_PCH_HEADERS
  <QAbstractButton> <QAction> <QApplication> <QCheckBox> <QComboBox>
  <QCoreApplication> <QDialog> <QGridLayout> <QGroupBox> <QHBoxLayout>
  <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QMdiArea>
  <QMdiSubWindow> <QMenu> <QMouseEvent> <QPainter> <QPointer>
  <QPushButton> <QRadioButton> <QScrollBar> <QSlider> <QString> <QTimer>
  <QVBoxLayout> <QWidget>)

# ---- Unity batches -----------------------------------------------------------
# The default of every target made from here on; test programs set their own.
if(KDX_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KDX_UNITY_BATCH})
  # A type in a file's anonymous namespace used by a template or lambda of
  # the same file; GCC flags that only when the file is included, as a
  # batch includes it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# kdx_unity_alone(<target> <file>...): these sources of the target (paths
# from the calling folder) compile alone, outside its unity batches.
function(kdx_unity_alone target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ---- Debug information ------------------------------------------------------
# Given after the build type's -g, so it decides; the test programs' own
# options (KDX_TEST_COMPILE_OPTIONS) come later still.
if(KDX_DEBUG_INFO)
  add_compile_options("$<$<CONFIG:RelWithDebInfo,Debug>:${KDX_DEBUG_INFO}>")
endif()

# ---- Linker -----------------------------------------------------------------
include(CheckLinkerFlag)
function(kdx_choose_linker)
  if(KDX_LINKER STREQUAL "default")
    return()
  elseif(KDX_LINKER STREQUAL "auto")
    set(candidates mold lld)
  else()
    set(candidates ${KDX_LINKER})
  endif()
  foreach(linker ${candidates})
    string(TOUPPER ${linker} upper)
    check_linker_flag(CXX "-fuse-ld=${linker}" KDX_HAVE_LD_${upper})
    if(KDX_HAVE_LD_${upper})
      message(STATUS "Linking with ${linker}")
      add_link_options(-fuse-ld=${linker})
      return()
    endif()
  endforeach()
  if(NOT KDX_LINKER STREQUAL "auto")
    message(WARNING "KDX_LINKER=${KDX_LINKER} is not usable here; the default linker links")
  endif()
endfunction()
kdx_choose_linker()

# ---- Precompiled Qt headers -------------------------------------------------
# kdx_qt_pch(<target>): the target (a Qt library of the viewer) precompiles
# the common Qt headers for its own flags.
function(kdx_qt_pch target)
  if(KDX_QT_PCH)
    target_precompile_headers(${target} PRIVATE ${KDX_QT_PCH_HEADERS})
    if(KDX_PCH_LAUNCHER)
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "${KDX_PCH_LAUNCHER}")
    endif()
  endif()
endfunction()

# kdx_add_gtest_qt_pch(): the precompiled GoogleTest and Qt Widgets header
# that every test program using Qt Widgets reuses, made by a small program
# with their flags (Qt's position-independent code among them).
function(kdx_add_gtest_qt_pch)
  if(NOT KDX_QT_PCH)
    return()
  endif()
  add_executable(kdx_gtest_qt_pch ${PROJECT_SOURCE_DIR}/cmake/gtest_pch_main.cpp)
  target_link_libraries(kdx_gtest_qt_pch PRIVATE GTest::gtest GTest::gtest_main Qt6::Widgets)
  target_compile_options(kdx_gtest_qt_pch PRIVATE ${KDX_TEST_COMPILE_OPTIONS})
  target_precompile_headers(kdx_gtest_qt_pch PRIVATE <gtest/gtest.h> ${KDX_QT_PCH_HEADERS})
  if(KDX_PCH_LAUNCHER)
    set_target_properties(kdx_gtest_qt_pch PROPERTIES CXX_COMPILER_LAUNCHER "${KDX_PCH_LAUNCHER}")
  endif()
endfunction()

# kdx_reaches_qt_widgets(<out> <target>...): whether the compile flags of a
# target linking these libraries come with Qt Widgets (through the public
# link interfaces).
function(kdx_reaches_qt_widgets out)
  set(seen "")
  set(queue ${ARGN})
  set(found OFF)
  while(queue AND NOT found)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen OR lib MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(aliased ${lib} ALIASED_TARGET)
    if(aliased)
      set(lib ${aliased})
    endif()
    if(lib STREQUAL "Qt6::Widgets")
      set(found ON)
    else()
      get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# kdx_test_build_setup(<target> <NO_PCH given>): called for each test
# program as it is made.
function(kdx_test_build_setup name no_pch)
  if(KDX_TEST_UNITY)
    set_target_properties(${name} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${KDX_TEST_UNITY_BATCH})
    # A fixture in a file's anonymous namespace is a base of its TEST_F
    # classes; GCC flags that only when the file is included, as a batch
    # includes it.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(KDX_QT_PCH AND no_pch)
    # Its link libraries are complete only once the tree is read.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL kdx_test_qt_pch [[${name}]])")
  endif()
endfunction()

# Test programs that reach Qt Widgets reuse the GoogleTest and Qt header.
function(kdx_test_qt_pch name)
  get_target_property(libs ${name} LINK_LIBRARIES)
  kdx_reaches_qt_widgets(qt ${libs})
  if(qt)
    target_precompile_headers(${name} REUSE_FROM kdx_gtest_qt_pch)
    if(KDX_PCH_LAUNCHER)
      set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${KDX_PCH_LAUNCHER}")
    endif()
  endif()
endfunction()
