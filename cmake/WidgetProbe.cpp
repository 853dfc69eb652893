// Compiled into each library below the windows with that library's own
// compile command (its include folders, definitions and compile options,
// however they were given, and its precompiled header), and once more for
// each of its sources that has include folders or options of its own, with
// that source's: no header of Qt Widgets, Qt Gui or Qt Print Support may be
// found from there
// (cmake/VaxLayers.cmake, which includes this file from a small source per
// probe that names the library, and the source, in VAX_PROBE_WHERE).
//
// Each module is tried by a public header and by its global header, spelled
// through Qt's include root (<QtWidgets/QWidget>, where the root or a folder
// holding the module's folder is an include folder) and through the module's
// own folder (<QWidget>, where that folder is). Through the system's include
// folder (<qt6/QtWidgets/QWidget> on Debian) a header is always found, but
// compiles only where the module's global header is found too: tried above.
//
// A probe also compiles with the library's precompiled header (its own, or
// one it reuses from another target), which goes in before its first line
// and holds what that header's own compile read: headers found there, not
// necessarily from the library. What it read of Qt Widgets, Gui or Print
// Support is known here by the macros their headers define (their global
// and export headers' include guards and export macros), as is what a
// forced include (-include) read. And the library may reuse only the
// precompiled header of a library held itself on no Qt module it does not
// declare (VAX_PROBE_PCH_*: layercheck/<library>/pch.h, written when the
// build is generated).

#ifndef VAX_PROBE_WHERE
#define VAX_PROBE_WHERE "a library below the windows"
#endif
#ifndef VAX_PROBE_PCH_REUSED
#define VAX_PROBE_PCH_REUSED 0
#define VAX_PROBE_PCH_FROM ""
#define VAX_PROBE_PCH_HELD 1
#define VAX_PROBE_PCH_TOLD ""
#endif

// (Told by the library's own probe, not again by those of its sources.)
#if VAX_PROBE_PCH_REUSED && !VAX_PROBE_PCH_HELD && !defined(VAX_PROBE_OF_SOURCE)
static_assert(false, VAX_PROBE_WHERE ", reuses the precompiled header of " VAX_PROBE_PCH_FROM
              " (PRECOMPILE_HEADERS_REUSE_FROM), which is not a library below the windows that declares no "
              "other Qt module: that header holds what its own compile read");
#endif

#if defined(QTWIDGETSGLOBAL_H) || defined(QTWIDGETSEXPORTS_H) || defined(Q_WIDGETS_EXPORT)
static_assert(false, "Headers of Qt Widgets are read in the compile of " VAX_PROBE_WHERE
              ", before its first line: by a precompiled header" VAX_PROBE_PCH_TOLD " or a forced include");
#endif

#if defined(QTGUIGLOBAL_H) || defined(QTGUIEXPORTS_H) || defined(Q_GUI_EXPORT)
static_assert(false, "Headers of Qt Gui are read in the compile of " VAX_PROBE_WHERE
              ", before its first line: by a precompiled header" VAX_PROBE_PCH_TOLD " or a forced include");
#endif

#if defined(QTPRINTSUPPORTGLOBAL_H) || defined(QTPRINTSUPPORTEXPORTS_H) || defined(Q_PRINTSUPPORT_EXPORT)
static_assert(false, "Headers of Qt Print Support are read in the compile of " VAX_PROBE_WHERE
              ", before its first line: by a precompiled header" VAX_PROBE_PCH_TOLD " or a forced include");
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
