// The workstation's main road against loading-post controllers it did not
// write (qtpostpeer.h: Qt's Modbus server, answering only what the register
// map and the link describe): identification, status poll, session start
// (tag entry and read-back), runs started and stopped, the session archive
// read with a daily record inside a run, diagnostics, session end.
#include "boxcheck.h"
#include "inifile.h"
#include "ldtables.h"
#include "locthread.h"
#include "msgservice.h"
#include "qtpostpeer.h"
#include "testwait.h"
#include "tformmainld.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QByteArray cp1251(const QString& s)
{
    QStringEncoder e("windows-1251");
    return e.encode(s);
}

struct PeerRig {
    QTemporaryDir dir;
    std::unique_ptr<peer::PostPeer> peers[2];
    std::unique_ptr<ld::TFormMain> w;
    int ports[2] = {61, 62};
    // The peers' flag-description files are not there: each post asks for them.
    const vaxtest::ExpectBoxes startQuestions {
        {"Отсутствует файл расшифровки локаторов признаков", QMessageBox::Cancel},
        {"Отсутствует файл распределения признаков", QMessageBox::Cancel},
    };
    ScopedResponder responder{[](const MsgRequest&) { return int(QMessageBox::No); }};

    PeerRig()
    {
        // 1 July 2025, 09:00:00 by the controllers' clocks: summer time.
        const uint32_t clock = 1751360400;
        peers[0] = std::make_unique<peer::PostPeer>(7, cp1251(QStringLiteral("ПП-0017\r\nпартия 2")),
                                                    cp1251(QStringLiteral("Одоризатор налива")), QByteArray("7.02-b"), clock);
        peers[1] = std::make_unique<peer::PostPeer>(9, QByteArray("PP-0018"), QByteArray("Odor"), QByteArray("7.02-b"), clock + 40);
        QDir(dir.path()).mkpath(QStringLiteral("INI"));
        IniFile ini(dir.filePath(QStringLiteral("INI/LoadDesk.ini")));
        for (int i = 0; i < 2; ++i) {
            if (!peers[i]->start())
                qFatal("the peer did not start");
            qputenv(QByteArray("COM") + QByteArray::number(ports[i]), peers[i]->devicePath().toLocal8Bit());
            const QString s = i == 0 ? QStringLiteral("Left") : QStringLiteral("Right");
            ini.writeString(s, QStringLiteral("ModbusAddr"), QString::number(i == 0 ? 7 : 9));
            ini.writeString(s, QStringLiteral("Port"), QStringLiteral("COM%1").arg(ports[i]));
            ini.writeString(s, QStringLiteral("Baudrate"), QStringLiteral("19200"));
            ini.writeString(s, QStringLiteral("Retries"), QStringLiteral("2"));
            ini.writeString(s, QStringLiteral("Pause_msec"), QStringLiteral("10"));
            ini.writeString(s, QStringLiteral("ByteTimeout_msec"), QStringLiteral("100"));
            ini.writeString(s, QStringLiteral("ReplyTimeout_sec"), QStringLiteral("1"));
        }
        ini.save();
    }
    ~PeerRig()
    {
        w.reset();
        for (auto& p : peers)
            p->stop();
    }
    void start()
    {
        ld::TFormMain::Options o;
        o.baseDir = dir.path();
        o.programName = QStringLiteral("LoadDesk");
        o.replyTimeoutMs = 2000;   // the peer answers well within it on a loaded machine
        w = std::make_unique<ld::TFormMain>(o);
        w->show();
        w->FormActivate();
    }
    peer::PostPeer& peer(int p) { return *peers[p - 1]; }
    int logCount(int p, const QString& text) const
    {
        int n = 0;
        for (const QString& l : w->logLines(p))
            n += l.endsWith(QLatin1Char(' ') + text) ? 1 : 0;
        return n;
    }
    bool logHas(int p, const QString& text) const { return logCount(p, text) > 0; }
    QString logTail(int p) const { return w->logLines(p).mid(std::max(0, int(w->logLines(p).size()) - 12)).join(QLatin1String(" | ")); }
    QLineEdit* edit(const char* base, int p) const { return w->findChild<QLineEdit*>(QLatin1String(base) + QString::number(p)); }
    QPushButton* button(const char* base, int p) const { return w->findChild<QPushButton*>(QLatin1String(base) + QString::number(p)); }
    QString state(int p) const { return w->findChild<QLabel*>(QStringLiteral("pSost%1").arg(p))->text(); }
};

} // namespace

class TstLdPeer : public QObject {
    Q_OBJECT
private slots:
    void mainRoad();
};

void TstLdPeer::mainRoad()
{
    PeerRig rig;
    rig.peer(1).addDiag(0x4141, 9);             // before the session: not in its report
    rig.peer(1).advanceClock(5);
    rig.start();
    for (int p = 1; p <= 2; ++p) {
        QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(p, "Степень одоризации прочитана"), qPrintable(rig.logTail(p)), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(rig.state(p), QStringLiteral("Норма"), 5000);
        QCOMPARE(rig.edit("eNorma", p)->text().trimmed(), QStringLiteral("18.500"));
    }
    QVERIFY(rig.logHas(1, QStringLiteral("Зав.№:   ПП-0017")));   // up to its carriage return
    QVERIFY(rig.logHas(1, "Версия ПО: 7.02-b"));

    // Session start: the plate goes to the tag archive and is read back.
    const QString plate = QStringLiteral("А777ВС50");
    rig.edit("eGosNumber", 1)->setText(plate);
    rig.button("btRec", 1)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Запуск сессии"), qPrintable(rig.logTail(1)), 10000);
    QVERIFY(rig.logHas(1, "Госномер прочитан из архива"));
    QCOMPARE(int(rig.peer(1).tags().size()), 1);
    QCOMPARE(rig.peer(1).tags()[0].plate, cp1251(plate));
    QCOMPARE(rig.peer(1).tags()[0].key, QByteArray(4, '\0'));

    // Run 1 is started on readiness, pours, books a daily record inside the
    // run, pours more and ends by itself while readiness stays.
    rig.peer(1).setReadiness(true);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.peer(1).running(), qPrintable(rig.logTail(1)), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Одорирование начато"), 5000);
    rig.peer(1).pour(10.0f, 185.0f);
    rig.peer(1).advanceClock(30);
    rig.peer(1).bookDay(6.0f, 111.0f);           // a day ends during the run
    rig.peer(1).advanceClock(30);
    rig.peer(1).pour(4.0f, 74.0f);
    rig.peer(1).addDiag(0x4341, 9);
    rig.peer(1).advanceClock(5);
    QVERIFY(rig.peer(1).finishRun());
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Данные из контроллера прочитаны"), qPrintable(rig.logTail(1)), 10000);

    // Run 2 starts again on the standing readiness; the operator ends the
    // session during it: stop, run read, end entry, diagnostics.
    QTRY_VERIFY2_WITH_TIMEOUT(rig.peer(1).running(), qPrintable(rig.logTail(1)), 10000);
    rig.peer(1).pour(2.0f, 37.0f);
    rig.peer(1).advanceClock(20);
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.5"));
    // The readiness stands: once the session has ended, the post asks for the next plate.
    const vaxtest::ExpectBoxes nextPlate {{"Введите госномер и нажмите Начать сессию"}};
    rig.button("btStop", 1)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), qPrintable(rig.logTail(1)), 15000);
    QCOMPARE(rig.logCount(1, "Сессия завершена"), 1);
    QCOMPARE(rig.peer(1).starts(), 2);
    QCOMPARE(rig.peer(1).stops(), 1);
    QVERIFY(!rig.peer(1).running());

    // The tables hold what the controller counted.
    QSqlDatabase db = ld::threadDb(rig.w->databaseFile());
    const auto runs = ld::allRows(db, ld::runTableKind(1));
    const auto recs = rig.peer(1).sessions();
    QCOMPARE(int(runs.size()), 2);
    QCOMPARE(int(recs.size()), 4);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(runs[size_t(i)].dTimeB, ld::shownDateTime(recs[size_t(2 * i)].time));
        QCOMPARE(runs[size_t(i)].dTimeE, ld::shownDateTime(recs[size_t(2 * i + 1)].time));
    }
    QCOMPARE(runs[0].dTimeB.time().hour(), 10);  // summer hour added to the controller's 09:00
    QCOMPARE(runs[0].vgas.toDouble(), 14.0);
    QCOMPARE(runs[0].mOdor.toDouble(), 259.0);
    QCOMPARE(runs[1].vgas.toDouble(), 2.0);
    QCOMPARE(runs[1].mOdor.toDouble(), 37.0);
    QCOMPARE(runs[0].norma.toDouble(), 18.5);
    const auto sessions = ld::allRows(db, ld::sessionTableKind(1));
    QCOMPARE(int(sessions.size()), 1);
    const ld::PostRow& s = sessions[0];
    QCOMPARE(s.gosNumb, plate);
    QCOMPARE(s.mOdor.toDouble(), 296.0);
    QCOMPARE(s.vgas.toDouble(), 16.0);
    QCOMPARE(s.mgas.toDouble(), 12.5);
    const auto tags = rig.peer(1).tags();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(s.dTimeB, ld::shownDateTime(tags[0].time));
    QCOMPARE(s.dTimeE, ld::shownDateTime(tags[1].time));
    // The end entry: the session's start as its key, then "mass;odorant".
    const uint32_t key = uint8_t(tags[1].key[0]) | (uint8_t(tags[1].key[1]) << 8) | (uint8_t(tags[1].key[2]) << 16)
                         | (uint32_t(uint8_t(tags[1].key[3])) << 24);
    QCOMPARE(key, tags[0].time);
    QCOMPARE(tags[1].plate, QByteArray("12.5;296.0"));
    // Diagnostics: both records copied; the report's period holds the second.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT \"DateTime\", \"Prizn\" FROM \"AlaTable1\" ORDER BY rowid")));
    std::vector<std::pair<QDateTime, int>> diag;
    while (q.next())
        diag.push_back({ld::dateTimeFromSql(q.value(0)), q.value(1).toInt()});
    QCOMPARE(int(diag.size()), 2);
    QCOMPARE(diag[1].second, 0x4341);
    QVERIFY(diag[1].first >= s.dTimeB && diag[1].first <= s.dTimeE);
    QVERIFY(diag[0].first < s.dTimeB);

    // A correction from the session browser: key and mass in the tag archive.
    QVERIFY(rig.w->controller(1).correctSession(s.index, plate, QStringLiteral("13.5")));
    QTRY_COMPARE_WITH_TIMEOUT(int(rig.peer(1).tags().size()), 3, 10000);
    QCOMPARE(rig.peer(1).tags()[2].key, tags[1].key);
    QCOMPARE(rig.peer(1).tags()[2].plate, QByteArray(";13.5"));

    // Post 2 in the semi-automatic mode: a new rate is written and read back,
    // many diagnostic records come in requests of twenty, and a session ended
    // during its run stores the flow.
    rig.peer(2).setSemiAuto(true);
    rig.peer(2).setFlow(42.5f);
    for (int i = 0; i < 43; ++i)
        rig.peer(2).addDiag(0x4241, uint16_t(i % 2 ? 8 : 9));
    // A session takes the mode the post last polled: it starts only once the
    // post has seen the controller switch, or the next poll would end it as a
    // session of the other mode.
    auto modeLamp = [&](int p) {
        return rig.w->findChild<QLabel*>(QStringLiteral("pRegim%1").arg(p))->property("bgColor").value<QColor>();
    };
    VAX_WAIT(modeLamp(2) == QColor(0, 255, 0), QStringLiteral("post 2 to poll the semi-automatic mode"));
    rig.edit("eNorma", 2)->setText(QStringLiteral("21,25"));
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btStepOd_Write", 2)->isEnabled(), 5000);
    rig.button("btStepOd_Write", 2)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logCount(2, "Степень одоризации прочитана") == 2, qPrintable(rig.logTail(2)), 10000);
    QCOMPARE(rig.peer(2).rate(), 21.25f);
    QCOMPARE(rig.edit("eNorma", 2)->text().trimmed(), QStringLiteral("21.250"));
    rig.edit("eGosNumber", 2)->setText(QStringLiteral("B002BB"));
    rig.button("btRec", 2)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(2, "Запуск сессии"), qPrintable(rig.logTail(2)), 10000);
    rig.peer(2).setReadiness(true);
    QTRY_VERIFY2_WITH_TIMEOUT(rig.peer(2).running(), qPrintable(rig.logTail(2)), 10000);
    rig.peer(2).pour(3.0f, 63.75f);
    rig.peer(2).advanceClock(10);
    rig.button("btStop", 2)->click();
    QTRY_VERIFY2_WITH_TIMEOUT(rig.logHas(2, "Режим ПОЛУАВТОМАТ.  Расход прочитан"), qPrintable(rig.logTail(2)), 15000);
    const auto ses2 = ld::allRows(db, ld::sessionTableKind(2));
    QCOMPARE(int(ses2.size()), 1);
    QCOMPARE(ses2[0].hRasx.toDouble(), 42.5);
    QCOMPARE(ses2[0].regim.toInt(), 1);
    QCOMPARE(ses2[0].mOdor.toDouble(), 63.75);
    QCOMPARE(ld::rowCount(db, ld::diagTableKind(2)), 43);

    // Nothing was refused: every request kept to the map and the frames.
    QCOMPARE(rig.peer(1).refusedRequests(), 0);
    QCOMPARE(rig.peer(2).refusedRequests(), 0);
    const QVector<uint8_t> f = rig.peer(1).functionsSeen();
    for (uint8_t fn : {uint8_t(3), uint8_t(16), uint8_t(20)})
        QVERIFY(f.contains(fn));
    QCOMPARE(rig.state(2), QStringLiteral("Норма"));
    rig.w->close();
}

QTEST_MAIN(TstLdPeer)
#include "tst_ldpeer.moc"
