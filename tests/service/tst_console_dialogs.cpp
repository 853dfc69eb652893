// The service console's dialogs are sized to their texts: no caption, label
// or button is cut, and every control lies inside its window; the progress
// window opens centred on the main window. A picture of each dialog is saved
// for review.
#include "connect.h"
#include "testwait.h"
#include "ident.h"
#include "readindex.h"
#include "settingsrec.h"
#include "shortdt.h"
#include "timecorr.h"
#include "console.h"
#include "nullui.h"
#include "tformmomdata.h"
#include "tformonlineset.h"
#include "wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace svc;

namespace {

// Every visible label and button of `d` is at least as wide and high as its
// text needs (word-wrapped labels: as high as their text at their width) and
// lies inside the window.
QStringList cutTexts(QWidget* d)
{
    QStringList cut;
    // inside is in the window's own coordinates, with origin (0,0), so each control's position is
    // mapped into the window before the containment test.
    const QRect inside = d->rect();
    for (QWidget* w : d->findChildren<QWidget*>()) {
        // isVisibleTo(d) skips controls that stay hidden when the window is shown, including those
        // inside a hidden parent, so only what the user can see is measured.
        if (!w->isVisibleTo(d))
            continue;
        QString text;
        QSize need;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            // Labels holding only whitespace, such as spacers, have no text that could be cut.
            if (text.trimmed().isEmpty())
                continue;
            // A word-wrapped label may be narrower than its size hint, so its width is not checked
            // (required width 0) and only the height its text needs at its current width is
            // required.
            need = l->wordWrap() ? QSize(0, l->heightForWidth(l->width())) : l->sizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            if (text.isEmpty())
                continue;
            // For a button, the minimum size hint is the smallest size at which its text still
            // shows whole.
            need = b->minimumSizeHint();
        } else {
            continue;
        }
        // g is the control's rectangle in the window's coordinates; mapTo walks through every
        // parent between the control and the window.
        const QRect g(w->mapTo(d, QPoint(0, 0)), w->size());
        // A control fails if it is too narrow, too low or sticks out of the window; the message
        // gives its object name, text, real size, position and the size it needs.
        if (w->width() < need.width() || w->height() < need.height() || !inside.contains(g))
            cut << QString("%1 \"%2\": %3x%4 at (%5,%6), needs %7x%8")
                       .arg(w->objectName(), text)
                       .arg(w->width())
                       .arg(w->height())
                       .arg(g.x())
                       .arg(g.y())
                       .arg(need.width())
                       .arg(need.height());
    }
    return cut;
}

} // namespace

class TstConsoleDialogs : public QObject {
    Q_OBJECT
private slots:
    // One data row per dialog; noTextCut builds the dialog that belongs to each name.
    void noTextCut_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"timecorr", "connect", "connpar", "ident", "index", "shortdate", "onlineset",
                              "zapust", "momdata", "wait"})
            QTest::newRow(n) << QString(n);
    }
    void noTextCut()
    {
        QFETCH(QString, name);
        // The main window gets a real size and is shown, so dialogs parented to it have a centre
        // to compare against.
        QMainWindow main;
        main.resize(1000, 700);
        main.show();
        ConnectSettings settings;
        ComHandle port = nullptr;
        // A console that has closed: nothing is read.
        QTemporaryDir dir;
        NullUi ui;
        ConsoleController console(dir.path() + "/", ui);
        console.close();
        // d is declared after main, so it is destroyed first and leaves main's children before
        // main deletes them; it also deletes the dialog when a QVERIFY leaves the row early.
        std::unique_ptr<QWidget> d;
        if (name == "timecorr") {
            d = std::make_unique<TFormTimeCorr>("05.03.2024 12:00:00", "05.03.2024 12:02:13", &main);
        } else if (name == "connect") {
            d = std::make_unique<TFormConnect>(settings, nullptr, port, nullptr, &main);
        } else if (name == "connpar") {
            d = std::make_unique<TFormConn_Par>(settings, &main);
        } else if (name == "ident") {
            IdentTexts t;
            t.serial = "10457";
            t.programName = "VAXO-K22";
            t.build = "5.1";
            const uint32_t times[3] = {1741910400u, 1704067200u, 1672531200u};
            d = std::make_unique<TFormIdent>(t, times, &main);
        } else if (name == "index") {
            ArchiveState st;
            st.base = 1048576;
            st.recordSize = 14;
            st.recordCount = 4416;
            st.lastIndex = 4415;
            st.lastTime = 1741910400u;
            d = std::make_unique<TFormIndex>(uint8_t(4), st, &main);
        } else if (name == "shortdate") {
            // The form needs setup() before it is shown, so it is built with new and only then
            // handed to d.
            auto* s = new TFormShortDate(&main);
            s->setup(PackedTime{24, 1, 1, 0, 0, 0}, PackedTime{24, 7, 3, 9, 0, 0}, 3, 300, 299);
            d.reset(s);
        } else if (name == "onlineset") {
            d = std::make_unique<TFormOnlineSet>(OnlineValues(), "1", "100", "г/1000 м3", 9, &main);
        } else if (name == "zapust") {
            d = std::make_unique<TZapUstDialog>(&main);
        } else if (name == "momdata") {
            auto* f = new TFormMomData(console, ContractPeriod(QDateTime::currentDateTime(), 9), ContractSums(),
                                       TFormMomData::Shown(), &main);
            // The longest texts the values take.
            for (int e = 1; e <= 38; ++e)
                f->value(QString("p%1").arg(e))->setText("-12345678.901");
            for (const char* n : {"p33", "p30", "p38", "p34", "p35"})
                f->value(n)->setText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
            f->value("p36")->setText("28.12.2024  23:59:58");
            d.reset(f);
        } else {
            // The wait window has no parent, so any centring comes from setCentreOn and not from
            // parenting.
            auto* w = new TFormWait(nullptr, 1, "вмешательств");
            w->setCentreOn(&main);
            d.reset(w);
        }
        // Waiting until the window is exposed and then processing events lets the layouts settle
        // before the picture and the measurements.
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        QApplication::processEvents();
        // The picture is saved before the checks, so it exists even for a row that fails.
        vaxtest::savePicture(d->grab(), QString("dialog-%1.png").arg(name));
        const QStringList cut = cutTexts(d.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        if (name == "momdata") {
            // The poller does not overwrite the texts under test: nothing is read.
            QVERIFY(static_cast<TFormMomData*>(d.get())->value("p36")->text().startsWith("28.12.2024"));
        }
        if (name == "wait" || name == "timecorr") {
            // Centred on the main window, like the other dialogs.
            const QPoint c = d->frameGeometry().center(), m = main.frameGeometry().center();
            QVERIFY2((c - m).manhattanLength() <= 4, qPrintable(QString("%1,%2 vs %3,%4")
                                                                   .arg(c.x()).arg(c.y()).arg(m.x()).arg(m.y())));
        }
        // close() hides any widget; done(0) also ends a QDialog with result 0, which is Rejected.
        d->close();
        if (auto* dlg = qobject_cast<QDialog*>(d.get()))
            dlg->done(0);
    }
};

// QTEST_MAIN creates the QApplication and runs each private slot, and noTextCut runs once per data
// row.
QTEST_MAIN(TstConsoleDialogs)
#include "tst_console_dialogs.moc"
