// Compiled into each library below the windows with that library's own
// compile command (its include folders, definitions and compile options,
// however they were given), and once more for each of its sources that has
// include folders or options of its own, with that source's: no header of Qt
// Widgets, Qt Gui or Qt Print Support may be found from there
// (cmake/VaxLayers.cmake, which includes this file from a small source per
// probe that names the library, and the source, in VAX_PROBE_WHERE).
//
// Each module is tried by a public header and by its global header, spelled
// through Qt's include root (<QtWidgets/QWidget>, where the root or a folder
// holding the module's folder is an include folder) and through the module's
// own folder (<QWidget>, where that folder is). Through the system's include
// folder (<qt6/QtWidgets/QWidget> on Debian) a header is always found, but
// compiles only where the module's global header is found too: tried above.

#ifndef VAX_PROBE_WHERE
#define VAX_PROBE_WHERE "a library below the windows"
#endif

#if __has_include(<QtWidgets/QWidget>) || __has_include(<QtWidgets/qtwidgetsglobal.h>) \
    || __has_include(<QWidget>) || __has_include(<qtwidgetsglobal.h>)
static_assert(false, "A header of Qt Widgets is found from " VAX_PROBE_WHERE);
#endif

#if __has_include(<QtGui/QGuiApplication>) || __has_include(<QtGui/qtguiglobal.h>) \
    || __has_include(<QGuiApplication>) || __has_include(<qtguiglobal.h>)
static_assert(false, "A header of Qt Gui is found from " VAX_PROBE_WHERE);
#endif

#if __has_include(<QtPrintSupport/QPrinter>) || __has_include(<QtPrintSupport/qtprintsupportglobal.h>) \
    || __has_include(<QPrinter>) || __has_include(<qtprintsupportglobal.h>)
static_assert(false, "A header of Qt Print Support is found from " VAX_PROBE_WHERE);
#endif

// The object defines nothing; a name keeps the translation unit from being empty.
namespace vax_layer_probe {
inline constexpr int widgetFree = 1;
}
