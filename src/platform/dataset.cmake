# Data sets over the session (in oxa_platform), and the Qt models and logon dialogs over them
# (oxa_platform_widgets, the first part of the platform that needs widgets).
target_sources(oxa_platform PRIVATE
  db/AccessTexts.h db/AccessTexts.cpp
  db/DataSet.h db/DataSetPrivate.h db/DataSet.cpp db/DataSetWrite.cpp
)

add_library(oxa_platform_widgets
  widgets/DataSetModel.h widgets/DataSetModel.cpp
  widgets/LogonDialog.h widgets/LogonDialog.cpp
  widgets/ChangePasswordDialog.h widgets/ChangePasswordDialog.cpp
)
target_include_directories(oxa_platform_widgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(oxa_platform_widgets PUBLIC oxa_platform Qt6::Widgets Qt6::Gui PRIVATE PkgConfig::LIBPQ)
oxa_use_pch(oxa_platform_widgets)

# The property grid of the search forms.
target_sources(oxa_platform_widgets PRIVATE widgets/PropertyGrid.h widgets/PropertyGrid.cpp)
