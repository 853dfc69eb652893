// Identification texts and the flag-description files of the start sequence:
// finding a controller's own files, importing missing ones, names made safe.
#include "consolefixture.h"

#include <QMessageBox>
#include <QRegularExpression>

using namespace svc;

namespace {
// Answers "Отсутствует файл ..." with the box's button, or closes it.
MessageService::Responder importAnswers(bool accept, QStringList* asked)
{
    // The lambda keeps copies of accept and the pointer asked, so asked must outlive every box the
    // responder answers.
    return [accept, asked](const MsgRequest& r) {
        // Only the missing-file question gets the chosen answer: Yes starts an import, Cancel
        // skips it. Each question asked is recorded when asked is not null.
        if (r.text.startsWith("Отсутствует файл")) {
            if (asked)
                *asked << r.text;
            return int(accept ? QMessageBox::Yes : QMessageBox::Cancel);
        }
        // Any other box is declined with No when it offers No; otherwise it is acknowledged with
        // Ok.
        if (r.buttons & QMessageBox::No)
            return int(QMessageBox::No);
        return int(QMessageBox::Ok);
    };
}

QStringList iniFiles(const QString& dir)
{
    // Returns plain file names only, with no subfolders, sorted by name, so the tests can compare
    // counts and match patterns.
    return QDir(dir).entryList({"*.ini"}, QDir::Files, QDir::Name);
}
} // namespace

class TstConsoleFlagFiles : public QObject {
    Q_OBJECT
private slots:
    // The real "Отсутствует файл ..." box: Esc skips the import (no file
    // choice, no state buttons), and the start goes on to the polling.
    void escapeOnTheMissingFileBoxSkipsTheImport()
    {
        // The history is cleared so boxes from earlier tests are not counted.
        MessageService::clearHistory();
        const vaxtest::ExpectBoxes expected(missingFlagFiles());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        int boxes = 0;
        // The "seen" property makes sure each missing-file box gets Escape only once, even if the
        // driver sees it again. Other message boxes are left alone, and every other modal goes to
        // the rig's handler.
        rig.driver = std::make_unique<ModalDriver>([&](QWidget* m) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                if (!box->property("seen").toBool() && box->text().startsWith("Отсутствует файл")) {
                    box->setProperty("seen", true);
                    ++boxes;
                    QTest::keyClick(box, Qt::Key_Escape);
                }
                return;
            }
            rig.handleModal(m);
        });
        rig.createWindow();
        int chosen = 0;
        // The chooser only counts calls. After Escape it must never be asked, which the check
        // chosen == 0 confirms.
        rig.w->setFileChooser([&](const QString&, const QString&, const QString&) {
            ++chosen;
            return QString();
        });
        VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
        // Three boxes, one for each kind of file: flag locators, parameter locators and flag
        // distribution.
        QCOMPARE(boxes, 3);
        QCOMPARE(chosen, 0);
        QVERIFY(!rig.w->distributionFound());
        QVERIFY(!rig.w->findChild<QWidget*>("Panel4")->isVisible());
        QVERIFY(rig.w->flagLocatorFile().isEmpty());
    }

    void importThenFindAgain()
    {
        QStringList asked;
        MessageService::clearHistory();
        // Every import is accepted, and each question is collected into asked for the order check
        // below.
        ScopedResponder resp(importAnswers(true, &asked));
        vaxtest::ExpectBoxes expected(missingFlagFiles());
        expected.add({"Файл успешно скопирован"});
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        // The text after CR must not reach serialText: "12345\rREV" becomes "12345", as checked
        // further on.
        rig.sim.setSerial("12345\rREV");
        rig.sim.setFlag('A', 1, true);
        QTemporaryDir src;
        // The flag-locator source uses "#XX text" lines in CP1251 with CRLF; the conversion turns
        // them into an ini section, checked further on.
        writeCp1251File(src.path() + "/Lokatoryi_priznakov_src.txt", "#AB Низкий уровень\r\n#AA Авария связи\r\n");
        writeCp1251File(src.path() + "/Lokatoryi_parametrov.ini", "[Локаторы параметров]\r\nNORM=Норма\r\n");
        writeCp1251File(src.path() + "/Raspredelenie_priznakov.ini",
                        "[Button1]\r\nname=Первая\r\nAB=2\r\n[Button2]\r\nname=Вторая\r\n");
        rig.installDriver();
        rig.createWindow();
        QStringList titles;
        // The chooser answers only when the dialog opens in the ini folder; anywhere else it
        // returns an empty path. The file is then picked by the dialog's title.
        rig.w->setFileChooser([&](const QString& title, const QString& dir, const QString&) {
            titles << title;
            if (QDir(dir) != QDir(rig.iniDir()))
                return QString();
            if (title == "Выберите файл локаторов признаков")
                return src.path() + "/Lokatoryi_priznakov_src.txt";
            if (title == "Выберите файл локаторов параметров")
                return src.path() + "/Lokatoryi_parametrov.ini";
            return src.path() + "/Raspredelenie_priznakov.ini";
        });
        VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
        TFormMain& w = *rig.w;
        // The questions come in the order of the start sequence, and each ends with a space.
        QCOMPARE(asked, QStringList({"Отсутствует файл локаторов признаков ", "Отсутствует файл локаторов параметров ",
                                     "Отсутствует файл распределения признаков "}));
        QCOMPARE(titles, QStringList({"Выберите файл локаторов признаков", "Выберите файл локаторов параметров",
                                      "Выберите ini-файл распределения признаков"}));
        QCOMPARE(w.identTexts().serialText, QString("12345"));
        QCOMPARE(w.tableSuffix(), QString("12345 ! VAXO-K22"));
        // A valid name holds the kind, serial, program name and build, separated by " ! ", then a
        // bracketed time stamp made of six underscore-separated digit groups and ".ini".
        const QRegularExpression name(
            "^(Локаторы признаков|Локаторы параметров|Распределение признаков) ! 12345 ! VAXO-K22 ! 5\\.1 ! "
            "\\[\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}\\]\\.ini$");
        const QStringList files = iniFiles(rig.iniDir());
        int imported = 0;
        for (const QString& f : files)
            imported += name.match(f).hasMatch();
        QVERIFY2(imported == 3, qPrintable(files.join(" | ")));
        // Flag locators: the converted target is in use; the other two kinds
        // use the chosen file itself.
        QVERIFY(QFileInfo(w.flagLocatorFile()).fileName().startsWith("Локаторы признаков ! 12345 ! VAXO-K22 ! 5.1 ! ["));
        QCOMPARE(w.paramLocatorFile(), src.path() + "/Lokatoryi_parametrov.ini");
        QCOMPARE(w.flagDistributionFile(), src.path() + "/Raspredelenie_priznakov.ini");
        QCOMPARE(w.stateButtonCount(), 2);
        QCOMPARE(w.stateButton(1)->text(), QString("Предупреждение"));
        QFile conv(w.flagLocatorFile());
        QVERIFY(conv.open(QIODevice::ReadOnly));
        QCOMPARE(fromCp1251(conv.readAll()),
                 QString("[Локаторы признаков]\r\nAB =  Низкий уровень\r\nAA =  Авария связи\r\n"));
        // A success box must have exactly this text, with its trailing space, and an empty title.
        // There is one per imported file, so three.
        int copied = 0;
        for (const auto& r : MessageService::history())
            if (r.text == "Файл успешно скопирован " && r.title.isEmpty())
                ++copied;
        QCOMPARE(copied, 3);

        // "Связь" again: the imported files are found, nothing is asked.
        asked.clear();
        // "Nconnect" runs the start sequence again. connectShown reaches 2 with the second
        // connection dialog.
        w.menuAction("Nconnect")->trigger();
        VAX_WAIT(rig.connectShown == 2 && w.polling() && !w.commandRunning(), QStringLiteral("the second start sequence to poll"));
        QVERIFY(asked.isEmpty());
        QVERIFY(QFileInfo(w.flagDistributionFile()).fileName().startsWith("Распределение признаков ! 12345 !"));
        // QFileInfo(iniDir + "x").path() is the ini folder without a trailing slash, so this
        // compares the folder of the parameter-locator file with the ini folder whatever the
        // trailing slash.
        QVERIFY(QFileInfo(w.paramLocatorFile()).path() == QFileInfo(rig.iniDir() + "x").path());

        // The state-flag window of button 1 lists AB with the converted text,
        // while the state buttons are disabled.
        QString listed;
        bool disabledMeanwhile = false;
        // The new handler replaces the driver's earlier one; the "seen" property reads the
        // state-flag window only once.
        rig.driver->setHandler([&](QWidget* m) {
            if (m->objectName() == "FormSitPrz" && !m->property("seen").toBool()) {
                m->setProperty("seen", true);
                listed = m->findChild<QLabel*>("c1")->text();
                disabledMeanwhile = !w.stateButton(1)->isEnabled();
                // The reject is queued, so it runs after the handler has returned and the window's
                // own event loop is running.
                QMetaObject::invokeMethod(m, "reject", Qt::QueuedConnection);
            }
        });
        QTest::mouseClick(w.stateButton(1), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(listed, QString("Низкий уровень"), 5000);
        QVERIFY(disabledMeanwhile);
        // The button must be enabled again once the state-flag window has closed.
        QTRY_VERIFY_WITH_TIMEOUT(w.stateButton(1)->isEnabled(), 5000);
    }

    // Serial 77 with only the files of 777 in the folder: none of them is
    // taken; the import declined leaves no state buttons.
    void serial77DoesNotTakeFilesOf777()
    {
        QStringList asked;
        // Every import is declined; asked still records the three questions.
        ScopedResponder resp(importAnswers(false, &asked));
        const vaxtest::ExpectBoxes expected(missingFlagFiles());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setSerial("77");
        // The folder holds complete file sets for serial "777", so a name that merely begins with
        // "77" must not count as a match.
        rig.writeFlagFiles("777", "5.1");
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QCOMPARE(asked.size(), 3);
        QVERIFY(rig.w->flagLocatorFile().isEmpty());
        QVERIFY(rig.w->flagDistributionFile().isEmpty());
        QVERIFY(!rig.w->distributionFound());
        QCOMPARE(rig.w->stateButtonCount(), 0);
        QVERIFY(!rig.w->findChild<QWidget*>("Panel4")->isVisible());
        // Still only the three files written for 777; declining created no new file.
        QCOMPARE(iniFiles(rig.iniDir()).size(), 3);   // nothing imported
    }

    // Controller texts that would leave the folder are made safe before they
    // name a file, and the search finds the file again under the same name.
    void hostileTextsNameNoFileOutsideTheFolder()
    {
        ScopedResponder resp(importAnswers(true, nullptr));
        vaxtest::ExpectBoxes expected(missingFlagFiles());
        expected.add({"Файл успешно скопирован"});
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        // The serial and program name contain path separators, and the build a colon.
        rig.sim.setSerial("../../x");
        rig.sim.setProgramName("P/Q\\R");
        rig.sim.setBuild("1:2");
        QTemporaryDir src;
        writeCp1251File(src.path() + "/dist.ini", "[Button1]\r\nname=Одна\r\n");
        writeCp1251File(src.path() + "/loc.ini", "[Локаторы признаков]\r\n");
        rig.installDriver();
        rig.createWindow();
        rig.w->setFileChooser([&](const QString& title, const QString&, const QString&) {
            return title.contains("распределения") ? src.path() + "/dist.ini" : src.path() + "/loc.ini";
        });
        VAX_WAIT(rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the start sequence to poll"));
        QCOMPARE(rig.w->identTexts().serialText, QString("../../x"));   // shown as read
        // The tables' names are one per text; the flag files keep the plain form.
        QCOMPARE(rig.w->tableSuffix(), QString("..%2F..%2Fx ! P%2FQ%5CR"));
        const QStringList files = iniFiles(rig.iniDir());
        QCOMPARE(files.size(), 3);
        for (const QString& f : files)
            QVERIFY2(f.contains(" ! .._.._x ! P_Q_R ! 1_2 ! ["), qPrintable(f));
        // No file named x may appear in the rig's folder.
        QVERIFY(!QFileInfo::exists(rig.dir.path() + "/x"));
        rig.w->menuAction("Nconnect")->trigger();
        VAX_WAIT(rig.connectShown == 2 && rig.w->polling() && !rig.w->commandRunning(), QStringLiteral("the second start sequence to poll"));
        // The second start finds the files under the same made-safe names, so the count stays 3.
        QCOMPARE(iniFiles(rig.iniDir()).size(), 3);   // found again, nothing imported twice
        QVERIFY(rig.w->flagDistributionFile().contains(" ! .._.._x ! "));
    }

    // Serial texts: cut at CR, at most 15 characters, each text bounded by its
    // 64-byte field.
    void identificationTexts()
    {
        // 192 bytes form three 64-byte fields: serial, program name and build.
        uint8_t b[192];
        std::memset(b, 'S', 64);
        std::memset(b + 64, 'P', 64);
        // Only the build field is zero-padded; the serial and program fields have no terminator,
        // so they are read as their full 64 characters.
        std::memset(b + 128, 0, 64);
        std::memcpy(b + 128, "5.1", 3);
        IdentTexts t = parseIdentTexts(b, sizeof b);
        QCOMPARE(t.serial, QString(64, 'S'));
        QCOMPARE(t.programName, QString(64, 'P'));
        QCOMPARE(t.build, QString("5.1"));
        // The shown serial is cut to 15 characters: 64 'S' become 15.
        QCOMPARE(t.serialText, QString(15, 'S'));
        QCOMPARE(cutSerialText("12345\rabc"), QString("12345"));
        // A CR at position 0 does not cut the text: "\rabc" comes back whole.
        QCOMPARE(cutSerialText("\rabc"), QString("\rabc"));
        QCOMPARE(cutSerialText("ABCDEFGHIJKLMNOPQRST"), QString("ABCDEFGHIJKLMNO"));
        // After writing the 15-character serial back, byte 15 holds the terminator, so the field
        // now reads as 15 characters.
        writeSerialField(b, t.serialText);
        QCOMPARE(parseIdentTexts(b, sizeof b).serial, QString(15, 'S'));
        QCOMPARE(b[15], uint8_t(0));
    }

    // "Идентификация контроллера": the window shows the texts as read; a
    // failing read leaves the polling running.
    void identificationCommand()
    {
        ScopedResponder resp(answerNo());
        ConsoleRig rig;
        QVERIFY(rig.startSim());
        rig.writeFlagFiles();
        // The third time, 86400 seconds, is one day after the epoch; it is shown as 02.01.1970
        // 00:00:00.
        rig.sim.setVersionTimes(1072915200, 0, 86400);   // 01.01.2004 00:00:00
        rig.installDriver();
        QVERIFY(rig.startConnected());
        QString serial, version, hw;
        rig.driver->setHandler([&](QWidget* m) {
            if (m->objectName() == "FormIdent" && !m->property("seen").toBool()) {
                m->setProperty("seen", true);
                serial = m->findChild<QLabel*>("zNumb")->text();
                version = m->findChild<QLabel*>("pVers")->text();
                hw = m->findChild<QLabel*>("pcb_comp_ver")->text();
                QTest::keyClick(m, Qt::Key_Escape);
            }
        });
        // The identification command is called directly, as its menu item would call it.
        rig.w->N23Click();
        QVERIFY(rig.settled());
        QCOMPARE(serial, QString("10457"));
        QCOMPARE(version, QString("01.01.2004 00:00:00"));
        QCOMPARE(hw, QString("02.01.1970 00:00:00"));
        QVERIFY(rig.pollFree());

        // A silent slave does not answer, so the read fails with the "Не выполнено чтение" box.
        sim::SlaveFaults f;
        f.silent = true;
        rig.sim.slave().setFaults(f);
        const vaxtest::ExpectBoxes expected {{"Не выполнено чтение данных контроллера 1."}};
        // A QPointer turns null if the thread object is deleted, so the check below proves the
        // status thread survived the failure.
        const QPointer<TmyThread> t = rig.w->statusThread();
        QVERIFY(t);
        rig.w->N23Click();
        QVERIFY(rig.settled());
        QVERIFY(rig.pollFree());
        rig.sim.slave().clearFaults();
        QVERIFY(t);   // the same status thread, never replaced
        QCOMPARE(rig.w->statusThread(), t.data());
        // The log is cleared so that statusPolls counts only polls made after the fault is
        // cleared.
        rig.sim.slave().clearRequestLog();
        QTRY_VERIFY_WITH_TIMEOUT(statusPolls(rig.sim) >= 1, 5000);
    }
};

QTEST_MAIN(TstConsoleFlagFiles)
#include "tst_console_flagfiles.moc"
