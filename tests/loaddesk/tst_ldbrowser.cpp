// The session browser: finished sessions only, corrections of plate and LPG
// mass in the table and in the controller's tag archive, and corrections
// that arrive while a session is open or ends.
#include "ldrig.h"
#include "testwait.h"
#include "tformsession.h"

#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QtTest>

using namespace ldtest;

class TstLdBrowser : public QObject {
    Q_OBJECT
private slots:
    void finishedOnlyAndMassCorrection();
    void plateAndMassBounded();
    void correctionDuringEndChain();
    void reportsButton();
    void massShownOnPostWhenFree();
    void massesWhole();
    void gridShowsWhole();
};

namespace {

void runIdleSession(DeskRig& rig, int p, const QString& plate, const QString& mass)
{
    const int started = rig.logCount(p, QStringLiteral("Запуск сессии"));
    const int done = rig.logCount(p, QStringLiteral("Формирование отчета завершено"));
    rig.edit("eGosNumber", p)->setText(plate);
    rig.button("btRec", p)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(p, QStringLiteral("Запуск сессии")) == started + 1, 10000);
    rig.edit("eMassa", p)->setText(mass);
    rig.button("btStop", p)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(p, QStringLiteral("Формирование отчета завершено")) == done + 1, 15000);
}

// Opens the browser of post p and lets `act` work on it.
void browse(DeskRig& rig, int p, const std::function<void(ld::TFormSession*)>& act)
{
    bool opened = false;
    const vaxtest::ExpectBoxes browser {{"TFormSession"}};
    rig.onAsk = [&](const MsgRequest& m) {
        if (m.source == QLatin1String("TFormSession")) {
            opened = true;
            ld::TFormSession* d = rig.w->sessionDialog();
            act(d);
            return d->result();
        }
        return int(QMessageBox::No);
    };
    rig.button("btReport", p)->click();
    rig.onAsk = nullptr;
    QVERIFY(opened);
}

void pick(ld::TFormSession* d, int row)
{
    d->btSessionClick();
    d->DBGrid->setCurrentCell(row, 1);
    d->DBGridDblClick();
}

} // namespace

void TstLdBrowser::finishedOnlyAndMassCorrection()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    // One run so that the run table exists ("ОТЧЕТЫ" needs it).
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("A111AA"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), 10000);
    rig.sim(1).setReadiness(true);
    QTRY_VERIFY_WITH_TIMEOUT(rig.w->post(1).runSeen, 10000);
    rig.sim(1).setReadiness(false);
    QVERIFY(rig.sim(1).finishRun());
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), 10000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.5"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    // A second session stays open: not listed.
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("B222BB"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("7"));
    const int tagsBefore = int(rig.sim(1).tagRecords().size());

    browse(rig, 1, [&](ld::TFormSession* d) {
        QCOMPARE(int(d->sessions().size()), 1);
        QCOMPARE(d->eGosNumber->text(), QStringLiteral("A111AA"));
        QCOMPARE(d->eMassa->text(), QStringLiteral("12.5"));
        QVERIFY(!d->btChange->isEnabled());
        pick(d, 0);
        QVERIFY(d->btChange->isEnabled());
        d->eMassa->setText(QStringLiteral("12.8"));
        d->btChange->click();
    });
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), tagsBefore + 1, 10000);
    const auto tags = rig.sim(1).tagRecords();
    QCOMPARE(tags.back().key, tags[0].time);            // the corrected session's start
    QCOMPARE(tags.back().text, QByteArray(";12.8"));
    {
        QSqlDatabase db = rig.db();
        const auto rows = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(int(rows.size()), 2);
        QVERIFY(qAbs(rows[0].mgas.toDouble() - 12.8) < 1e-9);
        QCOMPARE(rows[0].gosNumb, QStringLiteral("A111AA"));
        QVERIFY(!rows[1].dTimeE.isValid());              // the open session goes on
    }
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("7"));   // left alone
    QTRY_VERIFY_WITH_TIMEOUT(!rig.w->post(1).correctionMark, 5000);
    QVERIFY(rig.w->post(1).sessionOpen);
    // The open session ends with its own mass, its diagnostics and its report.
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Формирование отчета завершено") == 2, 15000);
    QCOMPARE(rig.logCount(1, "Диагностика прочитана"), 2);
    QSqlDatabase db = rig.db();
    const auto rows = ld::allRows(db, ld::TblSessMain1);
    QVERIFY(rows[1].dTimeE.isValid());
    QCOMPARE(rows[1].mgas.toDouble(), 7.0);
    QCOMPARE(rows[1].dTimeB, ld::shownDateTime(rig.sim(1).tagRecords()[size_t(tagsBefore - 1)].time));
}

// A plate and a mass together longer than the entry (22 characters after
// the key): the mass goes whole, as typed, and the plate is shortened to what
// fits beside it (the table keeps it whole); the browser's plate field holds
// what the table keeps (20 characters).
void TstLdBrowser::plateAndMassBounded()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(2, "Степень одоризации прочитана"), 15000);
    {
        QSqlDatabase db = rig.db();
        QVERIFY(ld::ensureTable(db, ld::TblSession2));
    }
    runIdleSession(rig, 2, QStringLiteral("C333CC"), QStringLiteral("10"));
    const int tagsBefore = int(rig.sim(2).tagRecords().size());
    browse(rig, 2, [&](ld::TFormSession* d) {
        pick(d, 0);
        QCOMPARE(d->eGosNumber->maxLength(), 20);
        d->eGosNumber->setText(QStringLiteral("X123456789012345678901234"));
        QCOMPARE(d->eGosNumber->text().size(), 20);
        d->eMassa->setText(QStringLiteral("10.75"));
        d->btChange->click();
    });
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(2).tagRecords().size()), tagsBefore + 1, 10000);
    QCOMPARE(rig.sim(2).tagRecords().back().text, QByteArray("X123456789012345;10.75"));
    QVERIFY(rig.logHas(2, "Госномер в архиве тегов сокращен до \"X123456789012345\" (запись вмещает 22 знака)"));
    QSqlDatabase db = rig.db();
    QCOMPARE(ld::allRows(db, ld::TblSessMain2)[0].gosNumb, QStringLiteral("X1234567890123456789"));
    // A mass that is not a number: an error box, nothing changed or sent.
    browse(rig, 2, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eMassa->setText(QStringLiteral("abc"));
        const vaxtest::ExpectBoxes refused {{"'abc' не является числом"}};
        d->btChange->click();
        QVERIFY(d->isVisible() || d->result() == 0);
        d->reject();
    });
    QVERIFY(rig.asked.last().text.contains(QStringLiteral("abc")));
    const int seen = rig.w->post(2).reportsHandled;
    VAX_WAIT(rig.w->post(2).reportsHandled > seen + 3, QStringLiteral("three more polls of post 2"));
    QCOMPARE(int(rig.sim(2).tagRecords().size()), tagsBefore + 1);
}

// A correction given while a session's end chain runs waits behind it: the
// session ends with its diagnostics, the correction follows, and the next
// session starts and stays open (not taken for an end).
void TstLdBrowser::correctionDuringEndChain()
{
    DeskRig rig;
    rig.sim(1).addDiag(0x4141, 9);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    runIdleSession(rig, 1, QStringLiteral("D444DD"), QStringLiteral("5"));
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("E555EE"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("6"));
    rig.button("btStop", 1)->click();                   // the end chain: 8, 9, 7
    QVERIFY(rig.w->controller(1).correctSession(0, QStringLiteral("D444DX"), QStringLiteral("5")));
    QCOMPARE(rig.w->controller(1).correctionsWaiting(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Формирование отчета завершено") == 2, 15000);
    QCOMPARE(rig.logCount(1, "Диагностика прочитана"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), 5, 10000);
    const auto tags = rig.sim(1).tagRecords();
    QCOMPARE(QString::fromLatin1(tags[3].text).left(1), QStringLiteral(";"));   // the end entry first
    QCOMPARE(tags[4].text, QByteArray("D444DX"));                             // then the correction
    QCOMPARE(tags[4].key, tags[0].time);
    // The next session starts and stays open.
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("F666FF"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 3, 10000);
    const int seen = rig.w->post(1).reportsHandled;
    VAX_WAIT(rig.w->post(1).reportsHandled > seen + 3, QStringLiteral("three polls of the open session"));
    QVERIFY(rig.w->post(1).sessionOpen);
    QSqlDatabase db = rig.db();
    const auto rows = ld::allRows(db, ld::TblSessMain1);
    QCOMPARE(int(rows.size()), 3);
    QCOMPARE(rows[0].gosNumb, QStringLiteral("D444DX"));
    QVERIFY(rows[1].dTimeE.isValid());
    QCOMPARE(rows[1].mgas.toDouble(), 6.0);
    QVERIFY(!rows[2].dTimeE.isValid());
    QCOMPARE(rig.edit("eMassa", 1)->text(), QString());   // cleared by the new start only
}

// "ОТЧЕТЫ": nothing before the first run table; the browser otherwise.
void TstLdBrowser::reportsButton()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btReport", 1)->isEnabled(), 15000);
    rig.asked.clear();
    rig.button("btReport", 1)->click();
    QVERIFY(rig.asked.isEmpty());
    {
        QSqlDatabase db = rig.db();
        QVERIFY(ld::ensureTable(db, ld::TblSession1));
        QVERIFY(ld::tableExists(db, ld::TblSessMain1));
    }
    browse(rig, 1, [](ld::TFormSession* d) {
        QCOMPARE(int(d->sessions().size()), 0);
        QVERIFY(!d->btChange->isEnabled());
        QVERIFY(!d->btRep->isEnabled());
        d->reject();
    });
    QSqlDatabase db = rig.db();
    QVERIFY(ld::tableExists(db, ld::TblAla1));
}

// With no session under way at the post, a correction that keeps the plate
// shows the browser's mass in the post's mass field, whether the mass changed
// or not; a correction of the plate leaves the field alone.
void TstLdBrowser::massShownOnPostWhenFree()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    {
        QSqlDatabase db = rig.db();
        QVERIFY(ld::ensureTable(db, ld::TblSession1));
    }
    runIdleSession(rig, 1, QStringLiteral("G777GG"), QStringLiteral("5"));
    const int tagsBefore = int(rig.sim(1).tagRecords().size());
    // Mass only.
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eMassa->setText(QStringLiteral("5,5"));
        d->btChange->click();
    });
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("5,5"));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), tagsBefore + 1, 10000);
    // Nothing changed: nothing is sent, the field still shows the browser's text.
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eMassa->setText(QStringLiteral("5.50"));
        d->btChange->click();
    });
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("5.50"));
    // Plate and mass: the field is left alone.
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eGosNumber->setText(QStringLiteral("G777GH"));
        d->eMassa->setText(QStringLiteral("9"));
        d->btChange->click();
    });
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("5.50"));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), tagsBefore + 2, 10000);
    {
        QSqlDatabase db = rig.db();
        const auto rows = ld::allRows(db, ld::TblSessMain1);
        QCOMPARE(rows[0].gosNumb, QStringLiteral("G777GH"));
        QCOMPARE(rows[0].mgas.toDouble(), 9.0);
    }
    // A mass longer than the post's field takes when typed is shown whole
    // there too, not cut to another number.
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eMassa->setText(QStringLiteral("1234.567891234"));
        d->btChange->click();
    });
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("1234.567891234"));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), tagsBefore + 3, 10000);
    // The next session starts with the field as typing bounds it.
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("G777GJ"));
    rig.button("btRec", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logCount(1, "Запуск сессии") == 2, 10000);
    QCOMPARE(rig.edit("eMassa", 1)->text(), QString());
    QCOMPARE(rig.edit("eMassa", 1)->maxLength(), ld::kMassFieldChars);
}

// Masses are shown whole and written as typed (with at least the decimals of
// the format of masses): "Изменить" without an edit
// changes and sends nothing; a plate-only correction leaves the stored mass
// as it is; 12.34 and 12.36 t stay apart in the controller; a mass too long
// for the entry is refused before anything changes.
void TstLdBrowser::massesWhole()
{
    DeskRig rig;
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    {
        QSqlDatabase db = rig.db();
        QVERIFY(ld::ensureTable(db, ld::TblSession1));
    }
    runIdleSession(rig, 1, QStringLiteral("K101KK"), QStringLiteral("12.34567"));
    auto stored = [&] {
        QSqlDatabase db = rig.db();
        return ld::allRows(db, ld::TblSessMain1)[0];
    };
    QCOMPARE(stored().mgas.toDouble(), 12.34567);
    ld::PostController& ctl = rig.w->controller(1);
    const int tagsBefore = int(rig.sim(1).tagRecords().size());
    // Shown whole; no edit: no change.
    browse(rig, 1, [&](ld::TFormSession* d) {
        QCOMPARE(d->DBGrid->item(0, 3)->text(), QStringLiteral("12.34567"));
        pick(d, 0);
        QCOMPARE(d->eMassa->text(), QStringLiteral("12.34567"));
        d->btChange->click();
        QCOMPARE(ctl.correctionsWaiting(), 0);
    });
    QCOMPARE(stored().mgas.toDouble(), 12.34567);
    // The plate only: the mass stays as it is, the entry holds the plate.
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eGosNumber->setText(QStringLiteral("K101KM"));
        d->btChange->click();
    });
    QCOMPARE(stored().mgas.toDouble(), 12.34567);
    QCOMPARE(stored().gosNumb, QStringLiteral("K101KM"));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), tagsBefore + 1, 10000);
    QCOMPARE(rig.sim(1).tagRecords().back().text, QByteArray("K101KM"));
    // Two masses a hundredth apart stay apart; the precision is the one typed.
    for (const char* m : {"12.34", "12,36", "12.360", "20"}) {
        const int before = int(rig.sim(1).tagRecords().size());
        browse(rig, 1, [&](ld::TFormSession* d) {
            pick(d, 0);
            d->eMassa->setText(QString::fromLatin1(m));
            d->btChange->click();
        });
        if (QByteArray(m) == "12.360") {             // the same value as 12,36: no change
            QCOMPARE(ctl.correctionsWaiting(), 0);
            continue;
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(rig.sim(1).tagRecords().size()), before + 1, 10000);
        // As typed, with at least the decimals of the format of masses ("20.0").
        const QByteArray written = QByteArray(m) == "20" ? QByteArray("20.0") : QByteArray(m).replace(',', '.');
        QCOMPARE(rig.sim(1).tagRecords().back().text, ";" + written);
    }
    QCOMPARE(stored().mgas.toDouble(), 20.0);
    // A row stored through single precision by an earlier version: shown as
    // the value it was, and no change without an edit.
    {
        QSqlDatabase db = rig.db();
        QVERIFY(ld::updateRow(db, ld::TblSessMain1, stored().rowid, {{QStringLiteral("Mgas"), double(12.34f)}}));
    }
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        QCOMPARE(d->eMassa->text(), QStringLiteral("12.34"));
        d->btChange->click();
        QCOMPARE(ctl.correctionsWaiting(), 0);
    });
    QCOMPARE(stored().mgas.toDouble(), double(12.34f));
    // Too long for the entry even without a plate: refused, nothing changed.
    const int before = int(rig.sim(1).tagRecords().size());
    browse(rig, 1, [&](ld::TFormSession* d) {
        pick(d, 0);
        d->eMassa->setText(QStringLiteral("1e25"));
        const vaxtest::ExpectBoxes refused {{"Масса СУГ '1e25' не помещается"}};
        d->btChange->click();
        d->reject();
    });
    QVERIFY2(rig.asked.last().text.startsWith(QStringLiteral("Масса СУГ '1e25' не помещается")),
             qPrintable(rig.asked.last().text));
    QCOMPARE(ctl.correctionsWaiting(), 0);
    QCOMPARE(stored().mgas.toDouble(), double(12.34f));
    QCOMPARE(int(rig.sim(1).tagRecords().size()), before);
}

// The grid shows its texts whole at the dialog's default size: plates of the
// field's full length (20 characters, wide letters too), the end times and
// long masses; no column is cut and nothing lies beyond the grid's right
// edge (a picture of the dialog is left as ldbrowser-grid.png).
void TstLdBrowser::gridShowsWhole()
{
    QTemporaryDir dir;
    const QString file = ld::databaseFile(dir.path());
    {
        QSqlDatabase db = ld::threadDb(file);
        QVERIFY(ld::CreatePostTable(db, ld::TblSessMain1));
        const std::vector<std::pair<QString, double>> sessions = {
            {QStringLiteral("A123BC77"), 12.5},
            {QStringLiteral("ЖШЩЖШЩЖШЩЖШЩЖШЩЖШЩЖШ"), 12345.678901},
            {QStringLiteral("А777МР777 ПРИЦЕП ЕН1"), 0.125},
            {QStringLiteral("WWWWWWWWWWWWWWWWWWWW"), 1.0 / 3.0},
        };
        int i = 0;
        for (const auto& [plate, mass] : sessions) {
            ld::PostRow r;
            r.index = i;
            r.dTimeB = QDateTime(QDate(2025, 1, 15), QTime(10 + i, 0), Qt::UTC);
            r.dTimeE = r.dTimeB.addSecs(1800);
            r.gosNumb = plate;
            r.mgas = mass;
            QVERIFY(ld::appendRow(db, ld::TblSessMain1, r) >= 0);
            ++i;
        }
    }
    ld::PostController ctl(1);
    {
        ld::TFormSession d(ctl, file, nullptr);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.btSessionClick();
        QCoreApplication::processEvents();
        QTableWidget* g = d.DBGrid;
        QCOMPARE(g->rowCount(), 4);
        QVERIFY(d.grab().save(QStringLiteral("ldbrowser-grid.png")));
        const int margin = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        int right = 0;
        for (int c = 1; c <= 3; ++c) {
            right = std::max(right, g->columnViewportPosition(c) + g->columnWidth(c));
            const int header = g->fontMetrics().horizontalAdvance(g->horizontalHeaderItem(c)->text());
            QVERIFY2(g->columnWidth(c) >= header, qPrintable(g->horizontalHeaderItem(c)->text()));
            for (int r = 0; r < g->rowCount(); ++r) {
                const QString t = g->item(r, c)->text();
                QVERIFY2(g->columnWidth(c) >= g->fontMetrics().horizontalAdvance(t) + margin,
                         qPrintable(QStringLiteral("column %1 (%2 px): %3").arg(c).arg(g->columnWidth(c)).arg(t)));
            }
        }
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
        QVERIFY2(right <= g->viewport()->width(), qPrintable(QStringLiteral("%1 > %2").arg(right).arg(g->viewport()->width())));
        QCOMPARE(g->item(1, 2)->text(), QStringLiteral("ЖШЩЖШЩЖШЩЖШЩЖШЩЖШЩЖШ"));
    }
    ld::closeThreadDb(file);
}

QTEST_MAIN(TstLdBrowser)
#include "tst_ldbrowser.moc"
