// A tag entry reaches the controller's tag archive once, whatever the line
// does: a controller that books an entry when it takes the request may answer
// too late, or its answer may be lost, and the entry must not be sent again
// before it has been looked for; an older entry with the same bytes is not
// taken for it, and one found is told as written. And the end entry and the
// session row hold the same LPG mass, or the mass is refused.
#include "ldrig.h"
#include "testwait.h"

#include <QtTest>
#include <algorithm>

using namespace ldtest;

namespace {

// The controller's tag-entry registers.
constexpr int kTagRegister = 1500;

// A workstation whose post 1 talks as the operator set it: a reply time-out
// of 2 s, two attempts per exchange.
struct EntryRig : DeskRig {
    EntryRig()
    {
        writeSettings({{QStringLiteral("Left"), QStringLiteral("Retries"), QStringLiteral("2")},
                       {QStringLiteral("Left"), QStringLiteral("ReplyTimeout_sec"), QStringLiteral("2")}});
        replyTimeoutMs = 0;                     // the settings' own
        postReplyTimeoutMs[1] = 1000;
    }
    // The controller's next write is taken at once; its reply comes
    // `lateMs` later, or is lost when `lateMs` is 0. With `lateMs` below 0
    // the write never reaches the controller.
    void spoilNextWrite(int lateMs)
    {
        auto f = sim(1).slave().faults();
        if (lateMs > 0)
            f.writeReplyDelayMs = lateMs;
        else if (lateMs == 0)
            f.lostWriteReplies = 1;
        else
            f.droppedWrites = 1;
        sim(1).slave().setFaults(f);
    }
    void mendWrites()
    {
        auto f = sim(1).slave().faults();
        f.writeReplyDelayMs = 0;
        f.lostWriteReplies = 0;
        f.droppedWrites = 0;
        sim(1).slave().setFaults(f);
    }
    int tagWritesSent()
    {
        int n = 0;
        for (const sim::SlaveRequest& r : sim(1).slave().requestLog())
            n += r.function == 16 && int(r.address) == kTagRegister ? 1 : 0;
        return n;
    }
    // A session on post 1 whose one run booked `grams` of odorant, the post
    // idle after it (the controller's totals held).
    bool sessionWithOdorant(float grams)
    {
        sim::PostSim& s = sim(1);
        s.setTotalsGrow(false);
        if (!startWithSession(1, QStringLiteral("М300ММ77")))
            return false;
        s.setReadiness(true);
        if (!vaxtest::waitFor([&] { return s.running() && w->post(1).runSeen; }, QStringLiteral("the run")))
            return false;
        s.setReadiness(false);                 // no next run
        return s.finishRun(100.0f, grams)
            && vaxtest::waitFor([&] { return logHas(1, QStringLiteral("Данные из контроллера прочитаны")); },
                                QStringLiteral("the run's data"))
            && vaxtest::waitFor([&] { return button("btStop", 1)->isEnabled(); }, QStringLiteral("the post idle"));
    }
    // The post's log tells `then` after the last `first`.
    bool toldAfter(const QString& first, const QString& then) const
    {
        const QStringList lines = w->logLines(1);
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].endsWith(QLatin1Char(' ') + first))
                at = i;
        for (qsizetype i = at + 1; at >= 0 && i < lines.size(); ++i)
            if (lines[i].endsWith(QLatin1Char(' ') + then))
                return true;
        return false;
    }
    QString tagTexts()
    {
        QStringList t;
        for (const sim::TagRec& r : sim(1).tagRecords())
            t << QString::fromLatin1(r.text.toHex());
        return t.join(QLatin1Char(' '));
    }
};

} // namespace

class TstLdTagEntry : public QObject {
    Q_OBJECT
private slots:
    void onceOnAStayingLine_data();
    void onceOnAStayingLine();
    void olderEntryOfThePlate();
    void massAsBooked();
    void massOnlyACutWouldFit();
};

void TstLdTagEntry::onceOnAStayingLine_data()
{
    QTest::addColumn<int>("lateMs");          // 0: the reply is lost; below 0: the write never arrives
    QTest::addColumn<int>("sends");           // the writes of each entry
    QTest::newRow("replies 6 s late") << 6000 << 1;
    QTest::newRow("replies lost") << 0 << 1;
    QTest::newRow("never taken") << -1 << 2;
}

// The controller books each entry (a session's start, its end, a
// correction) at once and answers too late for the post, or not at all: the
// post tells the failure, looks for the entry, finds it, tells it written
// and goes on. Or the write never reaches the controller: the post looks
// for it, does not find it, and writes it once more. Each entry is in the
// archive once and was sent once (twice when the first never arrived); the
// session row opens and closes on it.
void TstLdTagEntry::onceOnAStayingLine()
{
    QFETCH(int, lateMs);
    QFETCH(int, sends);
    EntryRig rig;
    sim::PostSim& s = rig.sim(1);
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);

    // The session's start.
    rig.spoilNextWrite(lateMs);
    rig.edit("eGosNumber", 1)->setText(QStringLiteral("К200КК77"));
    rig.button("btRec", 1)->click();
    VAX_WAIT_WITH_LIMIT(rig.logHas(1, "Запуск сессии"), QStringLiteral("the session to start"), 30000);
    rig.mendWrites();
    QCOMPARE(int(s.tagRecords().size()), 1);
    QCOMPARE(rig.tagWritesSent(), sends);
    QVERIFY(rig.toldAfter(QStringLiteral("Не удалось записать данные в архив тегов"),
                          QStringLiteral("Госномер записан в архив")));
    QVERIFY(rig.logHas(1, "Госномер прочитан из архива"));
    QSqlDatabase db = rig.db();
    QCOMPARE(int(ld::allRows(db, ld::TblSessMain1).size()), 1);
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].dTimeB, ld::shownDateTime(s.tagRecords()[0].time));

    // Its end (the post idle).
    VAX_WAIT(rig.button("btStop", 1)->isEnabled(), QStringLiteral("the session's controls"));
    rig.spoilNextWrite(lateMs);
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.5"));
    rig.button("btStop", 1)->click();
    VAX_WAIT_WITH_LIMIT(rig.logHas(1, "Формирование отчета завершено"), QStringLiteral("the report chain"), 30000);
    rig.mendWrites();
    QCOMPARE(int(s.tagRecords().size()), 2);
    QCOMPARE(rig.tagWritesSent(), 2 * sends);
    QCOMPARE(s.tagRecords()[1].text, QByteArray(";0.0000;12.5"));
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].dTimeE, ld::shownDateTime(s.tagRecords()[1].time));
    QVERIFY(rig.toldAfter(QStringLiteral("Не удалось записать данные в архив тегов"),
                          QStringLiteral("Данные записаны в архив тегов")));

    // A correction of it.
    const int toldWritten = rig.logCount(1, QStringLiteral("Данные записаны в архив тегов"));
    rig.spoilNextWrite(lateMs);
    QString error;
    QVERIFY2(rig.w->controller(1).correctSession(0, QStringLiteral("К201КК77"), QStringLiteral("12.5"), &error),
             qPrintable(error));
    VAX_WAIT_WITH_LIMIT(int(s.tagRecords().size()) == 3
                            && rig.w->controller(1).stage().correctionIs<ld::NoCorrection>(),
                        QStringLiteral("the correction"), 30000);
    rig.mendWrites();
    // Nothing more goes out of it.
    QVERIFY(rig.seesController(1));
    QVERIFY(rig.seesController(1));
    QCOMPARE(rig.tagWritesSent(), 3 * sends);
    QCOMPARE(int(s.tagRecords().size()), 3);
    QCOMPARE(s.tagRecords()[2].text, QByteArray("\xCA" "201\xCA\xCA" "77"));
    // The operator reads that the correction was made.
    QCOMPARE(rig.logCount(1, QStringLiteral("Данные записаны в архив тегов")), toldWritten + 1);
    QVERIFY(rig.w->logLines(1).last().endsWith(QStringLiteral(" Данные записаны в архив тегов")));
}

// The newest entry in the controller is a start of the same plate two hours
// old (a workstation stopped before that session's end went out, or another
// workstation on the controller), and the new start's write never reaches
// the controller: the old entry is not taken for the new one. The new start
// is booked, and the session opens at its time. Its end, whose reply comes
// 6 s late, is found by the look-up and told as written.
void TstLdTagEntry::olderEntryOfThePlate()
{
    EntryRig rig;
    sim::PostSim& s = rig.sim(1);
    const QString plate = QStringLiteral("М456НО77");
    s.addTag(sim::TagRec{s.clock() - 7200, 0, sim::toCp1251(plate)});
    rig.start();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Степень одоризации прочитана"), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(rig.button("btRec", 1)->isEnabled(), 5000);

    rig.spoilNextWrite(-1);
    rig.edit("eGosNumber", 1)->setText(plate);
    rig.button("btRec", 1)->click();
    VAX_WAIT_WITH_LIMIT(rig.logHas(1, "Запуск сессии"), QStringLiteral("the session to start"), 30000);
    std::vector<sim::TagRec> tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(tags[1].text, sim::toCp1251(plate));
    QVERIFY(tags[1].time >= tags[0].time + 7200);
    QCOMPARE(rig.tagWritesSent(), 2);           // the one lost on its way, and the one booked
    QVERIFY(rig.logHas(1, "Не удалось записать данные в архив тегов"));
    QSqlDatabase db = rig.db();
    QCOMPARE(int(ld::allRows(db, ld::TblSessMain1).size()), 1);
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].dTimeB, ld::shownDateTime(tags[1].time));

    VAX_WAIT(rig.button("btStop", 1)->isEnabled(), QStringLiteral("the session's controls"));
    rig.spoilNextWrite(6000);
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.34"));
    rig.button("btStop", 1)->click();
    VAX_WAIT_WITH_LIMIT(rig.logHas(1, "Формирование отчета завершено"), QStringLiteral("the report chain"), 30000);
    rig.mendWrites();
    tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 3);
    QCOMPARE(rig.tagWritesSent(), 3);
    QCOMPARE(tags[2].text, QByteArray(";0.0000;12.34"));
    QVERIFY(rig.toldAfter(QStringLiteral("Не удалось записать данные в архив тегов"),
                          QStringLiteral("Данные записаны в архив тегов")));
    const ld::PostRow row = ld::allRows(db, ld::TblSessMain1)[0];
    QCOMPARE(row.dTimeE, ld::shownDateTime(tags[2].time));
    QCOMPARE(row.mgas.toDouble(), 12.34);
}

// A mass that the end entry cannot hold whole beside a large odorant mass
// is written there with fewer decimals: the session row books the mass the
// entry holds, and the post shows it.
void TstLdTagEntry::massAsBooked()
{
    EntryRig rig;
    sim::PostSim& s = rig.sim(1);
    const vaxtest::ExpectBoxes boxes {vaxtest::MayShow(QStringLiteral("Введите госномер и нажмите Начать сессию"))};
    QVERIFY(rig.sessionWithOdorant(20000.0f));
    rig.edit("eMassa", 1)->setText(QStringLiteral("12.34567891"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    const auto tags = s.tagRecords();
    QCOMPARE(int(tags.size()), 2);
    QCOMPARE(tags[1].text, QByteArray(";20000.0000;12.3456789"));
    QSqlDatabase db = rig.db();
    const ld::PostRow row = ld::allRows(db, ld::TblSessMain1)[0];
    QCOMPARE(row.mgas.toDouble(), 12.3456789);
    QVERIFY(rig.logHas(1, "Масса СУГ записана как 12.3456789: запись архива тегов вмещает 22 знака"));
    QCOMPARE(rig.edit("eMassa", 1)->text(), QStringLiteral("12.3456789"));
    QCOMPARE(rig.edit("eOdorantConc", 1)->text(), QString::number(20000.0 / 12.3456789, 'f', 3));
}

// A mass that the end entry could hold beside the odorant mass only cut
// (a cut number would read as another mass) is refused with a message:
// nothing goes to the controller, and the session stays open until the
// operator enters a mass that fits.
void TstLdTagEntry::massOnlyACutWouldFit()
{
    EntryRig rig;
    sim::PostSim& s = rig.sim(1);
    const vaxtest::ExpectBoxes boxes {vaxtest::MayShow(QStringLiteral("Введите госномер и нажмите Начать сессию"))};
    QVERIFY(rig.sessionWithOdorant(20000.0f));

    // ";20000.0000;" leaves 10 characters: the eleven digits fit no way but cut.
    const QString refused = QStringLiteral(
        "Масса СУГ '12345678901' не помещается в запись архива тегов контроллера (не более 10 знаков)");
    {
        const vaxtest::ExpectBoxes cut {refused};
        rig.edit("eMassa", 1)->setText(QStringLiteral("12345678901"));
        rig.button("btStop", 1)->click();
        VAX_WAIT(std::any_of(rig.asked.cbegin(), rig.asked.cend(), [&](const MsgRequest& r) { return r.text == refused; }),
                 QStringLiteral("the refusal"));
    }
    QVERIFY(rig.logHas(1, refused));
    QVERIFY(rig.seesController(1));
    QVERIFY(rig.seesController(1));
    QCOMPARE(rig.tagWritesSent(), 1);
    QCOMPARE(int(s.tagRecords().size()), 1);
    QSqlDatabase db = rig.db();
    QVERIFY(!ld::allRows(db, ld::TblSessMain1)[0].dTimeE.isValid());
    QVERIFY(rig.button("btStop", 1)->isEnabled());

    // A mass that fits ends the session.
    rig.edit("eMassa", 1)->setText(QStringLiteral("12345.6789"));
    rig.button("btStop", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(rig.logHas(1, "Формирование отчета завершено"), 15000);
    QCOMPARE(int(s.tagRecords().size()), 2);
    QCOMPARE(s.tagRecords()[1].text, QByteArray(";20000.0000;12345.6789"));
    QCOMPARE(ld::allRows(db, ld::TblSessMain1)[0].mgas.toDouble(), 12345.6789);
}

QTEST_MAIN(TstLdTagEntry)
#include "tst_ldtagentry.moc"
