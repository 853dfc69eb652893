// Operating settings: the checks of "Принять" at their edges, which numbers
// count as changed, and the window against the simulated controller (only
// the changed elements are written, one request each; the data image holds
// only what was written and read back, so that a value the controller never
// received is not shown as loaded when a later read fails).
#include "consolefixture.h"
#include "locthread.h"
#include "onlineset.h"
#include "radiogroup.h"
#include "tformonlineset.h"

#include <QLineEdit>

using namespace svc;

namespace {

// Texts: the six edit texts of the operating-settings window in window order, plus the mode and
// heater choice indexes and the contract hour text. The defaults pass every check, so a test
// changes one item to probe one rule. In the tests, index 1 is density, 3 is the flow (needed only
// in mode 1) and 4 is a temperature (needed only when the heater index is 0).
struct Texts {
    std::array<QString, 6> t{"16.00", "815.0", "2.500", "1000.0", "5.00", "10.00"};
    int mode = 0, heater = 0;
    QString hour = "9";
};

// Builds the "loaded" values straight from the texts, as if the controller had supplied exactly
// what the window shows. Compared against this baseline, only an edited text can count as changed.
OnlineValues loadedOf(const Texts& x)
{
    return OnlineLoadedFrom(x.t, x.mode, x.heater);
}

// Counts the function 16 requests in the simulator's log that start at the given address. Each log
// entry adds the bool result, 0 or 1.
int writesTo(sim::ComplexSim& s, quint32 address)
{
    int n = 0;
    for (const auto& r : s.slave().requestLog())
        n += r.function == 16 && r.address == address;
    return n;
}

// Counts every function 16 request in the log, whatever its address, so a test can show that
// nothing else was written.
int allWrites(sim::ComplexSim& s)
{
    int n = 0;
    for (const auto& r : s.slave().requestLog())
        n += r.function == 16;
    return n;
}

} // namespace

class TstOnlineSet : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function. It clears the message history, so a scan of the history sees
    // only the boxes raised by that test.
    void init()
    {
        MessageService::clearHistory();
    }

    // Each range check is probed just inside and just outside its edge. Norm accepts 100.0005 and
    // 0.9995 but refuses 100.002 and 0.998. Density accepts 499.9 and 1200.1 but refuses 499.8 and
    // 1200.2. Mercaptan accepts -0.001 and 10.001 but refuses -0.002 and 10.002. Field 6 is not an
    // edit; it stands for the contract hour text.
    void edges_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        const QString norm = "Введите значение нормы одоранта ", dens = "Введите значение плотности одоранта",
                      merc = "Введите значение концентрации меркаптановой серы",
                      hour = "Контрактный час вне допустимого диапазона";
        QTest::newRow("norm 100.0005") << 0 << "100.0005" << true << QString();
        QTest::newRow("norm 100.002") << 0 << "100.002" << false << norm;
        QTest::newRow("norm 0.9995") << 0 << "0.9995" << true << QString();
        QTest::newRow("norm 0.998") << 0 << "0.998" << false << norm;
        QTest::newRow("density 499.9") << 1 << "499.9" << true << QString();
        QTest::newRow("density 1200.1") << 1 << "1200.1" << true << QString();
        QTest::newRow("density 499.8") << 1 << "499.8" << false << dens;
        QTest::newRow("density 1200.2") << 1 << "1200.2" << false << dens;
        QTest::newRow("mercaptan -0.001") << 2 << "-0.001" << true << QString();
        QTest::newRow("mercaptan -0.002") << 2 << "-0.002" << false << merc;
        QTest::newRow("mercaptan 10.001") << 2 << "10.001" << true << QString();
        QTest::newRow("mercaptan 10.002") << 2 << "10.002" << false << merc;
        QTest::newRow("density not a number") << 1 << "8.1.5" << false << "\"8.1.5\" не является числом";
        QTest::newRow("hour 0") << 6 << "0" << true << QString();
        QTest::newRow("hour 23") << 6 << "23" << true << QString();
        QTest::newRow("hour 24") << 6 << "24" << false << hour;
        QTest::newRow("hour -1") << 6 << "-1" << false << hour;
        QTest::newRow("hour empty") << 6 << "" << false << hour;
        QTest::newRow("heater on, empty temperature") << 4 << "" << false << "Введены не все параметры";
        QTest::newRow("norm empty") << 0 << "" << false << "Введены не все параметры";
    }
    // The baseline is taken before the one text is replaced, so it always holds the defaults. A
    // refusal must match the first line of the box. Range refusals also need a second line;
    // missing-value and not-a-number refusals do not.
    void edges()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        Texts x;
        const OnlineValues loaded = loadedOf(x);
        if (field == 6)
            x.hour = text;
        else
            x.t[size_t(field)] = text;
        const OnlineAccept a = AcceptOnline(x.t, x.mode, x.heater, x.hour, loaded, "1", "100");
        QCOMPARE(a.ok, accepted);
        if (!accepted) {
            QCOMPARE(a.line1, message);
            if (message != "Введены не все параметры" && !message.contains("числом"))
                QVERIFY(!a.line2.isEmpty());
        } else if (field == 6) {
            // An accepted contract hour is handed back as an integer, e.g. "23" gives 23.
            QCOMPARE(a.contractHour, text.toInt());
        }
    }

    // Flow and temperature are left empty on purpose. In mode 0 with the heater at index 1,
    // neither is required, so the input is accepted. Switching to mode 1 makes the flow required,
    // and the same texts are refused.
    void requiredByChoice()
    {
        Texts x;
        x.t[3] = "";   // flow: required only with "ПОЛУАВТОМАТ"
        x.heater = 1;  // "ВЫКЛЮЧЕНО": the temperatures are not required
        x.t[4] = "";
        const OnlineValues loaded = loadedOf(Texts());
        OnlineAccept a = AcceptOnline(x.t, 0, 1, "9", loaded, "1", "100");
        QVERIFY(a.ok);
        QCOMPARE(a.values.number[3], 1000.0);   // an empty edit keeps its value
        // An empty edit takes its loaded value, so it never counts as changed.
        QVERIFY(!a.changed[3] && !a.changed[5]);
        a = AcceptOnline(x.t, 1, 1, "9", loaded, "1", "100");
        QVERIFY(!a.ok);
        QCOMPARE(a.line1, QString("Введены не все параметры"));
    }

    // The rows point to a tolerance of about one ten-thousandth of the loaded value. 16.0016
    // against 16 is a 0.0001 share and counts as unchanged, while 16.002 counts as changed.
    // -5.0004 against -5 is a 0.00008 share and counts as unchanged. From zero, 0.001 already
    // counts as changed.
    void changed_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("loaded");
        QTest::addColumn<bool>("changed");
        QTest::newRow("same") << 16.0 << 16.0 << false;
        QTest::newRow("0.0001 of it") << 16.0016 << 16.0 << false;
        QTest::newRow("more") << 16.002 << 16.0 << true;
        QTest::newRow("negative, untouched") << -5.0 << -5.0 << false;
        QTest::newRow("negative, 0.00008 of it") << -5.0004 << -5.0 << false;
        QTest::newRow("negative, more") << -5.001 << -5.0 << true;
        QTest::newRow("negative to positive") << 5.0 << -5.0 << true;
        QTest::newRow("zero") << 0.0 << 0.0 << false;
        QTest::newRow("from zero") << 0.001 << 0.0 << true;
    }
    void changed()
    {
        QFETCH(double, now);
        QFETCH(double, loaded);
        QFETCH(bool, changed);
        QCOMPARE(OnlineNumberChanged(now, loaded), changed);
    }

    // The window against the controller: what is written for each change.
    void writes_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("density only") << "density";
        QTest::newRow("nothing, negative temperature") << "nothing";
        QTest::newRow("heater on") << "heater";
        QTest::newRow("contract hour only") << "hour";
    }
    // Every case starts from the same controller state: density 815.0, heater on at -5.00,
    // automatic heater off and contract hour 9. Each case makes one kind of change, or none. The
    // test then counts writes and confirmations and checks that the negative temperature was never
    // written.
    void writes()
    {
        QFETCH(QString, what);
        // The confirmation comes only when something changed.
        const vaxtest::ExpectBoxes expected {{what == "density" || what == "heater" ? "TZapUstDialog" : ""}};
        int confirmations = 0;
        ScopedResponder resp([&](const MsgRequest& r) {
            if (r.source == "TZapUstDialog") {
                ++confirmations;
                return int(QMessageBox::Yes);
            }
            return answerNo()(r);
        });
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setModeElement(2, 0xC0A00000u);   // heater on at -5.00
        rig.sim.setModeElement(4, 0);             // automatic heater off
        rig.writeFlagFiles();
        rig.installDriver();
        QVERIFY(rig.startConnected());
        rig.w->setContractHour(9);
        QStringList shown;
        // rig.handleModal runs first so the rig's own windows still get answered. The "seen"
        // property makes sure the settings window is edited and accepted only once, even if the
        // handler is called for it again.
        rig.driver->setHandler([&](QWidget* m) {
            rig.handleModal(m);
            auto* f = qobject_cast<TFormOnlineSet*>(m);
            if (!f || f->property("seen").toBool())
                return;
            f->setProperty("seen", true);
            for (QLineEdit* e : f->Edit)
                shown << e->text();
            // After the six edit texts come the heater index (shown[6]) and the contract hour
            // (shown[7]).
            shown << QString::number(f->rbTon->itemIndex()) << f->eKontrH->text();
            if (what == "density")
                f->Edit[1]->setText("820.5");
            else if (what == "heater")
                f->rbTon->setItemIndex(0);
            else if (what == "hour")
                f->eKontrH->setText("10");
            vaxtest::savePicture(f->grab(), "operating-settings.png");
            // The accept is queued so that it runs after the handler returns, from inside the
            // window's own event loop.
            QMetaObject::invokeMethod(f, [f] { f->BitBtn1Click(); }, Qt::QueuedConnection);
        });
        // The log is cleared just before the command, so the write counts cover only this command.
        rig.sim.slave().clearRequestLog();
        QAction* a = rig.w->menuAction("N2");
        QVERIFY(a->isEnabled());
        a->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(shown.value(1), QString("815.0"));
        QCOMPARE(shown.value(4), QString("-5.00"));
        QCOMPARE(shown.value(6), QString("1"));   // "ВЫКЛЮЧЕНО"
        QCOMPARE(shown.value(7), QString("9"));
        if (what == "density") {
            QCOMPARE(confirmations, 1);
            QCOMPARE(allWrites(rig.sim), 1);
            QCOMPARE(writesTo(rig.sim, 1054), 1);
            QCOMPARE(rig.sim.setting(1), 820.5f);
        } else if (what == "heater") {
            QCOMPARE(confirmations, 1);
            QCOMPARE(allWrites(rig.sim), 1);
            // Turning the heater on writes just the one mode element at 1108 and nothing else.
            QCOMPARE(writesTo(rig.sim, 1108), 1);
            QCOMPARE(rig.sim.modeElement(4), 1u);
            // Opened again, the window shows "ВКЛЮЧЕНО".
            shown.clear();
            // The handler captures this variable by reference. Setting it to "nothing" makes the
            // second opening leave every field as it is. It also makes the contract hour check
            // below expect 9.
            what = "nothing";
            a->trigger();
            QVERIFY(rig.settled());
            QCOMPARE(shown.value(6), QString("0"));
        } else {
            QCOMPARE(confirmations, 0);
            QCOMPARE(allWrites(rig.sim), 0);
        }
        QCOMPARE(rig.sim.modeElement(2), 0xC0A00000u);   // the negative temperature untouched
        QCOMPARE(rig.w->contractHour(), what == "hour" ? 10 : 9);
        // A changed contract hour is also kept in the archive settings. Closing the main window
        // saves it to rd_arh.ini, which is read back here.
        if (what == "hour") {
            QCOMPARE(rig.w->arhSettings().contractHour(), 10);
            rig.w->close();
            ArhSettings saved;
            QVERIFY(saved.load(rig.iniDir() + "rd_arh.ini"));
            QCOMPARE(saved.contractHour(), 10);
        }
        QVERIFY(rig.pollFree());
    }

    // A changed density not written ("НЕТ", or a write that fails) leaves the
    // data image with the controller's value: the next opening, whose read
    // of block 0 fails, shows the controller's density, so that the same new
    // value counts as changed and is written. Until it is read back, the
    // image keeps the controller's old value.
    void notWrittenNotInTheImage_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::newRow("НЕТ") << false;
        QTest::newRow("failed write") << true;
    }
    void notWrittenNotInTheImage()
    {
        QFETCH(bool, writeFails);
        const vaxtest::ExpectBoxes expected {
            {"TZapUstDialog"},
            {writeFails ? "Не выполнена запись в контроллер 1." : ""},     // the write refused
            {"Не выполнено чтение данных контроллера 1."},   // block 0 unreadable
        };
        ConsoleRig rig;
        int confirmations = 0;
        // In the "НЕТ" row the first confirmation is answered No. In the failed-write row it is
        // answered Yes, and the fault is armed inside the confirmation itself, so it applies to
        // the write that follows.
        bool yes = writeFails;   // the first confirmation
        ScopedResponder resp([&](const MsgRequest& r) {
            if (r.source == "TZapUstDialog") {
                ++confirmations;
                if (yes && writeFails && confirmations == 1) {
                    sim::SlaveFaults f;
                    f.forcedException = 4;   // the write (and its read back) refused
                    rig.sim.slave().setFaults(f);
                }
                return int(yes ? QMessageBox::Yes : QMessageBox::No);
            }
            return answerNo()(r);
        });
        QVERIFY(rig.startWithFlagFiles());
        QString density;          // as the window showed it
        QString typed = "820.5";  // "" : cancel
        rig.driver->setHandler([&](QWidget* m) {
            rig.handleModal(m);
            auto* f = qobject_cast<TFormOnlineSet*>(m);
            if (!f || f->property("seen").toBool())
                return;
            f->setProperty("seen", true);
            density = f->Edit[1]->text();
            if (typed.isEmpty()) {
                QMetaObject::invokeMethod(f, [f] { f->BitBtn2Click(); }, Qt::QueuedConnection);
                return;
            }
            f->Edit[1]->setText(typed);
            QMetaObject::invokeMethod(f, [f] { f->BitBtn1Click(); }, Qt::QueuedConnection);
        });
        QAction* n2 = rig.w->menuAction("N2");
        // Reads the density, number[1], from the console's block image rather than from the
        // window.
        auto imageDensity = [&] { return OnlineValuesFromImage(rig.w->console().blocks().image()).number[1]; };

        n2->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(density, QString("815.0"));
        QCOMPARE(confirmations, 1);
        QCOMPARE(rig.sim.setting(1), 815.0f);
        QCOMPARE(imageDensity(), 815.0);
        // A write was attempted only when the answer was Yes, and the fault refused it.
        QCOMPARE(allWrites(rig.sim) > 0, writeFails);   // tried, refused

        // The next opening cannot read block 0; the new value is typed again
        // and, differing from the controller's, written.
        rig.sim.slave().setFaults({});
        // The six settings registers cannot be read, so the window has to fall back on the image,
        // which still holds 815.0. Typing 820.5 therefore differs from that value, is confirmed
        // and is written.
        rig.sim.setUnreadableRange(sim::ComplexSim::RegSettings, 6);
        rig.sim.slave().clearRequestLog();
        yes = true;
        n2->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(density, QString("815.0"));
        QCOMPARE(confirmations, 2);
        QCOMPARE(writesTo(rig.sim, 1054), 1);
        QCOMPARE(rig.sim.setting(1), 820.5f);
        // The value was written but not read back, so the image keeps the older value.
        QCOMPARE(imageDensity(), 815.0);   // written, not read back

        // Readable again: the image takes the controller's value.
        rig.sim.setUnreadableRange(0, 0);
        // With no text to type, the handler cancels this opening through BitBtn2, so nothing is
        // written. The read succeeds this time and brings the written value into the image, and no
        // further confirmation comes.
        typed.clear();
        n2->trigger();
        QVERIFY(rig.settled());
        QCOMPARE(density, QString("820.5"));
        QCOMPARE(imageDensity(), 820.5);
        QCOMPARE(confirmations, 2);
        QVERIFY(rig.pollFree());
    }

    // A refused value keeps the window open and changes nothing.
    void refusalKeepsWindow()
    {
        // Every question is answered No, and the one box this test expects is the contract-hour
        // refusal.
        ScopedResponder resp(answerNo());
        const vaxtest::ExpectBoxes expected {{"Контрактный час вне допустимого диапазона"}};
        ConsoleRig rig;
        QVERIFY(rig.startWithFlagFiles());
        int tries = 0;
        rig.driver->setHandler([&](QWidget* m) {
            rig.handleModal(m);
            auto* f = qobject_cast<TFormOnlineSet*>(m);
            if (!f)
                return;
            ++tries;
            if (tries == 1) {
                f->eKontrH->setText("24");
                // The click is called directly rather than queued, so the window's state can be
                // checked right after the refusal. BitBtn2 then closes the window.
                f->BitBtn1Click();   // refused: the window stays
                QVERIFY(f->isVisible());
                QVERIFY(!f->accepted());
                f->BitBtn2Click();
            }
        });
        rig.sim.slave().clearRequestLog();
        rig.w->menuAction("N2")->trigger();
        QVERIFY(rig.settled());
        // The check is at least one, not exactly one, because the handler can run again for the
        // same window.
        QVERIFY(tries >= 1);
        bool told = false;
        for (const auto& r : MessageService::history())
            told |= r.text == "Контрактный час вне допустимого диапазона" && r.lines.value(0) == "(0...23)";
        QVERIFY(told);
        QCOMPARE(allWrites(rig.sim), 0);
        QCOMPARE(rig.w->contractHour(), 9);
    }
};

QTEST_MAIN(TstOnlineSet)
#include "tst_onlineset.moc"
