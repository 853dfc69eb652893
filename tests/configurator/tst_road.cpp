// The whole road from the outside: the main window's menu commands, the
// settings form's buttons and the program's own file dialogs against the
// simulated controller. Read from the controller, change a value of group C
// and one of group MX on the form, "Записать изменения" (confirmed) with its
// protocol file, "Сохранить файл конфигурации", load that file again with
// "Прочитать уставки из файла" and "Записать всё" to a controller that has
// been changed in the meantime.
#include "flowrig.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMenu>

using namespace conf;

using namespace flow;

namespace {

// Answers the program's own file dialog as the operator would: the name goes
// into the dialog, then its Open or Save button is clicked.
std::function<void()> chooseInDialog(QFileDialog* dialog, const QString& path)
{
    return [dialog, path] {
        dialog->selectFile(path);
        auto* box = dialog->findChild<QDialogButtonBox*>();
        QPushButton* accept = nullptr;
        if (box) {
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole)
                    accept = qobject_cast<QPushButton*>(b);
            }
        }
        QVERIFY2(accept, "the file dialog has no accept button");
        accept->click();
    };
}

QStringList filesIn(const QString& dir) { return QDir(dir).entryList(QDir::Files, QDir::Name); }

} // namespace

class TstRoad : public QObject, public flow::FlowCases {
    Q_OBJECT
private slots:
    // The program as it starts: every group this build has takes part.
    void init() { beginFlowCase(true); }
    void cleanup() { endFlowCase(); }

    void deviceToFileAndBack();
    void closeDuringWriteAllEndsTheProgram();
    void escAnsweringTheQuestionIsForgotten();
};

void TstRoad::deviceToFileAndBack()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    Rig rig(*this, true);
    TReadPortForm* w = &program();
    const QString protocolDir = form().ProtocolDir;
    const QString config = rig.dir.filePath(QStringLiteral("station.vcfg"));

    // 1. "Прочитать уставки из устройства"; change C and MX; "Записать
    //    изменения"; the form comes back; "Сохранить файл конфигурации".
    int beforeWrite = 0;
    QList<QByteArray> changeWrites;
    QStringList protocolsAfterWrite;
    bool changesEnabled = false;
    {
        DialogScript saveDialog(form().SaveDialog1, {chooseInDialog(form().SaveDialog1, config)});
        DialogScript formScript(&form(), {
            [&] {
                changesEnabled = form().SaveOnlyChangesBitBtn->isEnabled();
                beforeWrite = rig.sim.requestCount();
                ClickRadio("CSRadioGroup", 0);
                ClickRadio("MXHRadioGroup", 0);
                form().SaveOnlyChangesBitBtn->click();
            },
            [&] {
                changeWrites = WritesOf(rig.requests(beforeWrite));
                protocolsAfterWrite = filesIn(protocolDir);
                Press(form().SaveToFileBitBtn);
                // Saving keeps the form open.
                QVERIFY(form().isVisible());
                form().CancelBitBtn->click();
            },
        });
        QVERIFY(RunMenu(w->ReadSettingsMenuItem));
        QCOMPARE(formScript.shown, 2);
        QCOMPARE(saveDialog.shown, 1);
        QVERIFY(!formScript.timedOut && !saveDialog.timedOut);
    }
    QVERIFY(!IsPortOpen(session()));
    QVERIFY(changesEnabled);
    QVERIFY(Texts().contains(QStringLiteral("Записать параметры в устройство?")));
    QCOMPARE(changeWrites, (QList<QByteArray> {kWrite + "MX.H=0", kWrite + "C.S=0"}));
    QCOMPARE(rig.sim.value(QStringLiteral("C"), u'S'), QStringLiteral("0"));
    QCOMPARE(rig.sim.value(QStringLiteral("MX"), u'H'), QStringLiteral("0"));
    QCOMPARE(protocolsAfterWrite.size(), 1);
    QCOMPARE(ReadFile(QDir(protocolDir).filePath(protocolsAfterWrite[0])),
             QByteArray("\\\\\\\\\\MXH=0\r\n\\\\\\\\\\CS=0\r\n"));

    // The configuration file holds the form as written, and its protocol
    // lies beside it.
    const QByteArray saved = ReadFile(config);
    QCOMPARE(saved.count("\r\n"), 229);
    QVERIFY(saved.startsWith("# Num=0123\r\n# Ver=2.1\r\n# SclVer=New\r\n\\\\\\RE=1\r\n\\\\\\RC=10\r\n"));
    QVERIFY(saved.contains("\r\n\\\\\\CB=1\r\n\\\\\\CS=0\r\n\\\\\\CA=1\r\n\r\n\\\\\\CI=1\r\n"));
    QVERIFY(saved.contains("\r\n\\\\\\MXH=0\r\n\\\\\\MXL=1\r\n\r\n\\\\\\MXP=1\r\n"));
    const QByteArray besides = ReadFile(rig.dir.filePath(QStringLiteral("station.txt")));
    QVERIFY(besides.contains("\\\\\\\\\\CS=0\r\n"));
    QVERIFY(besides.contains("\\\\\\\\\\MXH=0\r\n"));

    // 2. Another controller (or this one changed by someone else).
    rig.sim.setValue(QStringLiteral("C"), u'S', QStringLiteral("1"));
    rig.sim.setValue(QStringLiteral("MX"), u'H', QStringLiteral("1"));
    rig.sim.setValue(QStringLiteral("R"), u'C', QStringLiteral("5"));
    const QString secondProtocols = rig.dir.filePath(QStringLiteral("Protocol2"));
    QVERIFY(QDir().mkpath(secondProtocols));
    form().ProtocolDir = secondProtocols + u'/';

    // 3. "Прочитать уставки из файла": the form shows the file; "Записать всё".
    int beforeLoad = rig.sim.requestCount();
    int beforeWriteAll = -1;
    bool shownFromFile = false;
    {
        DialogScript openDialog(w->OpenDialog1, {chooseInDialog(w->OpenDialog1, config)});
        DialogScript formScript(&form(), {
            [&] {
                shownFromFile = !form().SaveOnlyChangesBitBtn->isEnabled()
                    && Radio("CSRadioGroup")->itemIndex() == 0 && Radio("MXHRadioGroup")->itemIndex() == 0
                    && Combo("RCComboBox")->currentIndex() == 10;
                beforeWriteAll = rig.sim.requestCount();
                form().SendToDeviceAllBitBtn->click();
            },
            [&] { form().CancelBitBtn->click(); },
        });
        QVERIFY(RunMenu(w->ReadSettingsFromFileItem));
        QCOMPARE(openDialog.shown, 1);
        QCOMPARE(formScript.shown, 2);
        QVERIFY(!formScript.timedOut && !openDialog.timedOut);
    }
    QVERIFY(!IsPortOpen(session()));
    QVERIFY(shownFromFile);
    QCOMPARE(beforeWriteAll, beforeLoad);   // loading the file never opened the port
    // Every group, in the write order (groups built later come between).
    const QList<QByteArray> allWrites = WritesOf(rig.requests(beforeWriteAll));
    const QList<QByteArray> expectedWrites = {kWrite + "R.C=10E=1", kWrite + "RS.M=3D=-0T=2N=3",
                                              kWrite + "RW.M=10D=-0T=3N=2", kWrite + "MX.H=0L=1P=1T=1V=1",
                                              kWrite + "C.B=1S=0A=1I=1X=1R=1L=1"};
    qsizetype at = 0;
    for (const QByteArray& e : expectedWrites) {
        at = allWrites.indexOf(e, at);
        QVERIFY2(at >= 0, e.constData());
    }
    QCOMPARE(rig.sim.value(QStringLiteral("C"), u'S'), QStringLiteral("0"));
    QCOMPARE(rig.sim.value(QStringLiteral("MX"), u'H'), QStringLiteral("0"));
    QCOMPARE(rig.sim.value(QStringLiteral("R"), u'C'), QStringLiteral("10"));
    // "Записать всё" always leaves its protocol.
    const QStringList second = filesIn(secondProtocols);
    QCOMPARE(second.size(), 1);
    const QByteArray protocol = ReadFile(QDir(secondProtocols).filePath(second[0]));
    QVERIFY(protocol.startsWith("\\\\\\\\\\RC=10\r\n\\\\\\\\\\RE=1\r\n\\\\\\\\\\RSM=3\r\n"));
    QVERIFY(protocol.contains("\\\\\\\\\\CS=0\r\n"));
    // Every write was verified without a word.
    for (const QString& t : Texts())
        QVERIFY2(!t.startsWith(QStringLiteral("Не удалось")), qPrintable(t));
    QVERIFY(!Texts().contains(QStringLiteral("Не удалось прочитать данные из файла!")));
    session().values.SettingsFromFile = false;
}

// The main window closed while "Записать всё" writes: the write is cancelled
// (nothing more is sent), the settings form does not come back, and the
// window closes once the command has ended.
void TstRoad::closeDuringWriteAllEndsTheProgram()
{
    const vaxtest::ExpectBoxes boxes(ReadingAndWritingBoxes());
    const vaxtest::ExpectBoxes cancel {{"Отмена записи пользователем!"}};
    Rig rig(*this, true);
    TReadPortForm* w = &program();
    w->show();
    // Held as the fifth write request is about to go.
    HoldingGate hold(session(), ExchangeStep::Attempt, 1, true, 5);
    int atClose = -1;
    int before = -1;
    vaxtest::actWhen(
        w, [&] { return hold.held(); },
        [&] {
            atClose = rig.sim.requestCount();
            QVERIFY(!w->close());   // closes once the command has ended
            hold.release();
        },
        QStringLiteral("the fifth write"));
    DialogScript formScript(&form(), {[&] {
        before = rig.sim.requestCount();
        form().SendToDeviceAllBitBtn->click();
    }});
    QVERIFY(RunMenu(w->ReadSettingsMenuItem));
    // The window closes once the command has ended.
    VAX_WAIT(!w->isVisible(), QStringLiteral("the window closed"));
    QVERIFY(!formScript.timedOut);
    QCOMPARE(formScript.shown, 1);
    QVERIFY(!form().isVisible());
    // Four groups written, nothing after the closing.
    QCOMPARE(rig.sim.requestCount(), atClose);
    QCOMPARE(WritesOf(rig.requests(before)).size(), 4);
    QCOMPARE(Texts().count(QStringLiteral("Отмена записи пользователем!")), 1);
    QVERIFY(!IsPortOpen(session()));
}

// An Esc that closes a box while the settings form waits (here: the question
// before the write, answered No with Esc) belongs to that box: the write the
// operator starts next is not cancelled by it.
void TstRoad::escAnsweringTheQuestionIsForgotten()
{
    const vaxtest::ExpectBoxes boxes(ReadingBoxes());
    Rig rig(*this, true);
    TReadPortForm* w = &program();
    w->show();
    QWidget keyTarget;   // where the key lands besides the box
    int asked = 0;
    const vaxtest::ExpectBoxes question {{"Записать параметры в устройство?", [&](const vaxtest::ShownBox&) {
                                              if (++asked > 1)
                                                  return int(QMessageBox::Yes);
                                              QTest::keyClick(&keyTarget, Qt::Key_Escape);
                                              return int(QMessageBox::No);
                                          }}};
    int before = -1;
    DialogScript formScript(&form(), {[&] {
                                          before = rig.sim.requestCount();
                                          Press(form().SendToDeviceAllBitBtn);   // No (with Esc): the form waits again
                                          QCOMPARE(rig.sim.requestCount(), before);
                                          form().SendToDeviceAllBitBtn->click();  // Yes
                                      },
                                      [&] { form().reject(); }});
    QVERIFY(RunMenu(w->ReadSettingsMenuItem));
    QCOMPARE(formScript.shown, 2);
    QCOMPARE(asked, 2);
    for (const QString& t : Texts())
        QVERIFY2(!t.startsWith(QStringLiteral("Отмена")) && !t.startsWith(QStringLiteral("Не удалось")),
                 qPrintable(t));
    QVERIFY(WritesOf(rig.requests(before)).size() > 20);
}

QTEST_MAIN(TstRoad)
#include "tst_road.moc"
