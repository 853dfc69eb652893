// The configurator's main window offscreen: caption, firmware-version command,
// log pane, port and parameter dialogs, settings file, busy state.
#include "confrig.h"
#include "inifile.h"
#include "messagegates.h"
#include "parsers.h"
#include "regsinfoform.h"
#include "smalldialogs.h"
#include "workflows.h"
#include "progparams.h"
#include "radiogroup.h"
#include "selectport.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace conf;

namespace {
QString iniPath(const QTemporaryDir& dir) { return dir.filePath(QStringLiteral("mc_odor_cnf.ini")); }

void writeSettings(const QString& path, const QMap<QString, QString>& values)
{
    IniFile ini;
    for (auto it = values.begin(); it != values.end(); ++it)
        ini.writeString(QStringLiteral("rs 232"), it.key(), it.value());
    QVERIFY(ini.save(path));
}

struct Window {
    TReadPortForm form;
    explicit Window(Session& s) : form(s) { CreateProgramForms(form); }
};

// A controller on COM1, which the program's settings file (in a folder of
// the test's own) chooses, as the program finds them at its start.
struct ChosenController {
    QTemporaryDir dir;
    ConfRig rig;
    explicit ChosenController(SessionCases& cases) : rig(cases.session(), false)
    {
        cases.SetSettingsPath(iniPath(dir));
        writeSettings(iniPath(dir), {{"COM Number", "1"}});
    }
};
} // namespace

class TstMainWindow : public QObject, public SessionCases {
    Q_OBJECT
private slots:
    void init()
    {
        beginCase();
        // Ports of this machine stay out of the way: COM1..COM16 name missing devices.
        for (int n = 1; n <= 16; ++n)
            qputenv(QByteArray("COM") + QByteArray::number(n), "/nonexistent/vaxoconf-test-port");
    }
    void cleanup() { endCase(); }

    void startSettings_data();
    void startSettings();
    void firmwareVersionCommand();
    void portDialogForgetsIdentification();
    void programParameters_data();
    void programParameters();
    void settingsFileAfterExit();
    void busyWorkflowDisablesCommandsAndCloseCancels();
    void escInProgressWindowCancelsSlowReply();
    void windowLiveDuringSlowReply();
    void questionAnsweredLater();
    void exchangeWaitsForNothingShown();
    void escBetweenAttemptsCancels_data();
    void escBetweenAttemptsCancels();
    void closeBetweenAttemptsEndsAtOnce();
    void delayFromFileHeldToRange_data();
    void delayFromFileHeldToRange();
    void oneTitlePerKindOfBox();
    void portOpenFailureSaysWhy();
    void portOpenFailureTexts_data();
    void portOpenFailureTexts();
    void aboutBoxGivesContactData();
};

// The about box gives the maker's contact data, not blanks standing for them.
void TstMainWindow::aboutBoxGivesContactData()
{
    conf::TFormAbout about;
    QStringList shown;
    for (const QLabel* l : about.findChildren<QLabel*>())
        if (!l->isHidden())
            shown << l->text();
    const QString all = shown.join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("—\n")) && !all.endsWith(QStringLiteral("—")), qPrintable(all));
    QVERIFY(all.contains(QStringLiteral("E-mail: service@vaxo.example")));
    QVERIFY(all.contains(QStringLiteral("Адрес: г. Москва")));
}

// A delay typed into the settings file by hand is held to the dialog's range:
// 2000000000 would wait 23 days before each exchange.
void TstMainWindow::delayFromFileHeldToRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("delay");
    QTest::newRow("huge") << "2000000000" << 2000;
    QTest::newRow("2001") << "2001" << 2000;
    QTest::newRow("2000") << "2000" << 2000;
    QTest::newRow("1500") << "1500" << 1500;
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("not a number") << "abc" << 0;
}

void TstMainWindow::delayFromFileHeldToRange()
{
    QFETCH(QString, stored);
    QFETCH(int, delay);
    QTemporaryDir dir;
    writeSettings(iniPath(dir), {{"DelayReq", stored}});
    SetSettingsPath(iniPath(dir));
    session().program.DelayReq = 77;
    LoadProgramSettings(session());
    QCOMPARE(session().program.DelayReq, delay);
}

// Every box of one kind has one caption: errors "Ошибка" (from a reader, a
// writer or a validation alike), information "Информация", questions
// "Подтверждение", warnings "Предупреждение"; the parsers' plain boxes the
// program's title.
void TstMainWindow::oneTitlePerKindOfBox()
{
    const vaxtest::ExpectBoxes boxes {
        {"a"},
        {"b"},
        {"c"},
        {"d"},
        {"e"},
        {"COM-порт не выбран!"},
        {"Ошибка при вводе целочисленного значения!"},
    };
    ScopedResponder ok([](const MsgRequest& r) {
        return int(r.buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
    });
    MessageService::clearHistory();
    ShowErrorDialog(session(), QStringLiteral("a"));
    LastTryMessageDlg(session(), true, QStringLiteral("b"));
    session().program.TypeMes = 1;
    ShowWriteError(session(), QStringLiteral("c"));
    session().program.TypeMes = 0;
    ShowInfoDialog(session(), QStringLiteral("d"));
    ShowConfirmDialog(session(), QStringLiteral("e"));
    QCOMPARE(OpenSerialPort(session(), 0), 1);
    int v = 0;
    QVERIFY(!ParseIntField("A=", v, FileSource("A=x", session().gate)));
    QStringList titles;
    QList<MsgIcon> icons;
    for (const MsgRequest& r : MessageService::history()) {
        titles << r.title;
        icons << r.icon;
    }
    QCOMPARE(titles, (QStringList {"Ошибка", "Ошибка", "Ошибка", "Информация", "Подтверждение", "Предупреждение",
                                   "Vaxo Configurator"}));
    // The program's title captions the plain box alone: no display name is
    // set, which would be appended to every window's caption.
    QVERIFY(QGuiApplication::applicationDisplayName() != QStringLiteral("Vaxo Configurator"));
    QCOMPARE(icons, (QList<MsgIcon> {MsgIcon::Error, MsgIcon::Error, MsgIcon::Error, MsgIcon::Info,
                                     MsgIcon::Question, MsgIcon::Warning, MsgIcon::None}));
    QCOMPARE(MessageService::history().back().text, QStringLiteral("Ошибка при вводе целочисленного значения!"));
}

// The port that does not open says why, in the program's words, under the
// caption that names it: a device that is gone, a port in use, a file that
// is no serial port.
void TstMainWindow::portOpenFailureSaysWhy()
{
    const vaxtest::ExpectBoxes boxes {
        {"Порт не найден: устройство отсутствует или отключено."},
        {"Порт занят другой программой."},
        {"Устройство не является последовательным портом."},
    };
    ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
    QTemporaryDir dir;
    auto openOnce = [this](const QByteArray& device) {
        qputenv("COM7", device);
        MessageService::clearHistory();
        const int r = OpenSerialPort(session(), 7);
        ClosePort(session());
        const auto h = MessageService::history();
        return r == 1 && h.size() == 1 ? h.front() : MsgRequest {};
    };
    // Gone.
    const QByteArray gone = QFile::encodeName(dir.filePath("gone"));
    MsgRequest box = openOnce(gone);
    QCOMPARE(box.title, QStringLiteral("Ошибка при открытии порта COM7 (") + dir.filePath("gone") + ") !");
    QCOMPARE(box.text, QStringLiteral("Порт не найден: устройство отсутствует или отключено. Код ошибки системы: %1.")
                           .arg(ENOENT));
    QCOMPARE(box.icon, MsgIcon::Error);
    // In use by another handle.
    confsim::ConfSim sim;
    QVERIFY(sim.start());
    ComHandle held = OpenComDevice(sim.devicePath().toStdString(), 19200, 8, 0, 0, 600, 600, 0, 0);
    QVERIFY(held);
    box = openOnce(QFile::encodeName(sim.devicePath()));
    QCOMPARE(box.text, QStringLiteral("Порт занят другой программой. Код ошибки системы: %1.").arg(EBUSY));
    CloseComPort(held);
    QCOMPARE(openOnce(QFile::encodeName(sim.devicePath())).text, QString());   // free again: opens
    // A plain file.
    QFile plain(dir.filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    box = openOnce(QFile::encodeName(plain.fileName()));
    QCOMPARE(box.text, QStringLiteral("Устройство не является последовательным портом. Код ошибки системы: %1.")
                           .arg(ENOTTY));
    qputenv("COM7", "/nonexistent/vaxoconf-test-port");
}

void TstMainWindow::portOpenFailureTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("systemText");
    QTest::addColumn<QString>("text");
    QTest::newRow("denied") << int(ComOpenFailure::AccessDenied) << 13 << "Permission denied"
                            << "Доступ к порту запрещён. Код ошибки системы: 13.";
    QTest::newRow("busy") << int(ComOpenFailure::Busy) << 16 << "Device or resource busy"
                          << "Порт занят другой программой. Код ошибки системы: 16.";
    QTest::newRow("no device") << int(ComOpenFailure::NoDevice) << 2 << "No such file or directory"
                               << "Порт не найден: устройство отсутствует или отключено. Код ошибки системы: 2.";
    QTest::newRow("setup") << int(ComOpenFailure::Setup) << 22 << "Invalid argument"
                           << "Не удалось установить параметры порта. Код ошибки системы: 22 (Invalid argument).";
    QTest::newRow("other") << int(ComOpenFailure::Other) << 24 << "Too many open files"
                           << "Порт недоступен. Код ошибки системы: 24 (Too many open files).";
    QTest::newRow("no code") << int(ComOpenFailure::Setup) << 0 << "" << "Не удалось установить параметры порта.";
}

void TstMainWindow::portOpenFailureTexts()
{
    QFETCH(int, kind);
    QFETCH(int, code);
    QFETCH(QString, systemText);
    QFETCH(QString, text);
    QCOMPARE(PortOpenFailureText({ComOpenFailure(kind), code, systemText.toStdString()}), text);
}

void TstMainWindow::startSettings_data()
{
    QTest::addColumn<QStringList>("ports");            // env COMn that exist
    QTest::addColumn<QString>("comPort");              // "" = key missing
    QTest::addColumn<QString>("comNumber");
    QTest::addColumn<QString>("doCheck");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("expDoCheck");

    const QString none = "Конфигурирование одоризации. COM-порт НЕ ВЫБРАН.";
    QTest::newRow("no file") << QStringList {} << "" << "" << "" << none << 1;
    QTest::newRow("old position beyond the list") << QStringList {"1"} << "3" << "" << "5" << none << 1;
    QTest::newRow("old position -1") << QStringList {"1"} << "-1" << "" << "0" << none << 0;
    QTest::newRow("old position kept") << QStringList {"1", "3"} << "2" << "" << "1"
                                       << "Конфигурирование одоризации. Порт COM3." << 1;
    // The number wins over a position that now names another port.
    QTest::newRow("number chosen first") << QStringList {"1", "2", "3"} << "2" << "3" << "1"
                                         << "Конфигурирование одоризации. Порт COM3." << 1;
    QTest::newRow("numbered port absent") << QStringList {"1", "2"} << "2" << "3" << "1" << none << 1;
}

void TstMainWindow::startSettings()
{
    QFETCH(QStringList, ports);
    QFETCH(QString, comPort);
    QFETCH(QString, comNumber);
    QFETCH(QString, doCheck);
    QFETCH(QString, caption);
    QFETCH(int, expDoCheck);

    QTemporaryDir dir;
    std::vector<std::unique_ptr<confsim::ConfSim>> sims;
    for (const QString& n : ports) {
        sims.push_back(std::make_unique<confsim::ConfSim>());
        QVERIFY(sims.back()->start());
        qputenv(("COM" + n).toLatin1().constData(), QFile::encodeName(sims.back()->devicePath()));
    }
    QMap<QString, QString> values;
    if (!comPort.isEmpty())
        values["COM Port"] = comPort;
    if (!comNumber.isEmpty())
        values["COM Number"] = comNumber;
    if (!doCheck.isEmpty())
        values["DoCheck"] = doCheck;
    if (!values.isEmpty())
        writeSettings(iniPath(dir), values);
    SetSettingsPath(iniPath(dir));
    ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });

    Window w(session());
    QCOMPARE(w.form.windowTitle(), caption);
    QCOMPARE(session().program.DoCheck, expDoCheck);
    QVERIFY(!w.form.Edit1->isVisible());
    // Every controller command is there, live while nothing runs.
    QVERIFY(w.form.N2->isEnabled());
    QVERIFY(w.form.SelectComPort->isEnabled());
    QVERIFY(w.form.ReadSettingsMenuItem->isEnabled());
    QVERIFY(w.form.N3CorrectTime->isEnabled());
    // Centred on the desktop.
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(qAbs(w.form.geometry().center().x() - desk.center().x()) <= 1);
    QVERIFY(qAbs(w.form.geometry().center().y() - desk.center().y()) <= 1);
}

void TstMainWindow::firmwareVersionCommand()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    rig.sim.setIdentification(QStringLiteral("2.1"), QStringLiteral("0123"));
    rig.sim.setExtraLines(QStringLiteral("0"), {QStringLiteral("<b>не разметка</b>")});

    Window w(session());
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Конфигурирование одоризации. Порт COM1."));
    w.form.show();
    QVERIFY(RunMenuCommand(w.form, w.form.N2));

    QCOMPARE(shownTexts(), QStringList {"Версия: 2.1; Номер устройства = 0123."});
    QCOMPARE(w.form.windowTitle(),
             QStringLiteral("Конфигурирование одоризации. Порт COM1. Устр-во: 0123. Вер.: 2.1."));
    QVERIFY(w.form.Edit1->isVisible());
    const QStringList lines = w.form.Edit1->toPlainText().split(u'\n');
    const int req = int(lines.indexOf(QStringLiteral("Запрос:")));
    QVERIFY(req >= 1);
    QCOMPARE(lines[req - 1], QString());
    QCOMPARE(lines[req + 1], QStringLiteral("\\\\\\\\\\0"));
    const int ans = int(lines.indexOf(QStringLiteral("Ответ:")));
    QVERIFY(ans > req);
    QVERIFY(lines.contains(QStringLiteral("Одоризатор. Версия прошивки: 2.1*")));
    // Controller text is shown as it came, never as markup.
    QVERIFY(lines.contains(QStringLiteral("<b>не разметка</b>")));
    QVERIFY(!IsPortOpen(session()));

    // Asking again identifies again (one more request).
    QVERIFY(RunMenuCommand(w.form, w.form.N2));
    QCOMPARE(rig.sim.requestCount(), 2);
}

void TstMainWindow::portDialogForgetsIdentification()
{
    const vaxtest::ExpectBoxes boxes {{"TSelectComForm"}};
    QTemporaryDir dir;
    SetSettingsPath(iniPath(dir));
    ConfRig rig(session(), false);
    QVERIFY(rig.ok);
    Window w(session());
    QCOMPARE(session().link.ComPorts.size(), size_t(2));
    session().link.DeviceIdentified = session().link.DeviceProbed = true;
    session().link.ControllerNumber = QStringLiteral("7");
    session().link.FirmwareVersion = QStringLiteral("1.0");

    // Cancel keeps everything but the port a command left open.
    MessageService::setResponder([](const MsgRequest& r) {
        return r.source == u"TSelectComForm" ? int(QDialog::Rejected) : int(QMessageBox::Ok);
    });
    session().link.ComPortIndex = 1;
    QVERIFY(OpenDeviceLink(session()));
    session().link.ComPortIndex = 0;
    w.form.SelectComPort->trigger();
    QCOMPARE(session().link.DeviceIdentified, true);
    QCOMPARE(session().link.ComPortIndex, 0);
    QVERIFY(!IsPortOpen(session()));

    // OK with COM1 chosen forgets identification and probe.
    MessageService::setResponder([&w](const MsgRequest& r) {
        if (r.source != u"TSelectComForm")
            return int(QMessageBox::Ok);
        QStringList items = w.form.SelectComForm->COMMRadioGroup->items();
        if (items != QStringList {"None", "COM1"})
            return int(QDialog::Rejected);
        w.form.SelectComForm->COMMRadioGroup->setItemIndex(1);
        return int(QDialog::Accepted);
    });
    session().link.ComPortIndex = 1;
    QVERIFY(OpenDeviceLink(session()));
    session().link.ComPortIndex = 0;
    w.form.SelectComPort->trigger();
    QVERIFY(!IsPortOpen(session()));
    QCOMPARE(session().link.ComPortIndex, 1);
    QCOMPARE(session().link.DeviceIdentified, false);
    QCOMPARE(session().link.DeviceProbed, false);
    QVERIFY(session().link.ControllerNumber.isEmpty() && session().link.FirmwareVersion.isEmpty());
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Конфигурирование одоризации. Порт COM1."));
}

void TstMainWindow::programParameters_data()
{
    QTest::addColumn<QString>("delay");
    QTest::addColumn<int>("errMes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message");
    const QString input = "Ошибка при вводе задержки между запросами!";
    const QString range = "Задержка между запросами должна быть в диапазоне [0-2000] мс !";
    QTest::newRow("2000") << "2000" << 1 << true << "";
    QTest::newRow("0") << "0" << 0 << true << "";
    QTest::newRow("2001") << "2001" << 1 << false << range;
    QTest::newRow("-1") << "-1" << 1 << false << range;
    QTest::newRow("1e3") << "1e3" << 1 << false << input;
    QTest::newRow("empty") << "" << 1 << false << input;
    QTest::newRow("no choice of messages") << "10" << -1 << false << "*";
}

void TstMainWindow::programParameters()
{
    QFETCH(QString, delay);
    QFETCH(int, errMes);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    const vaxtest::ExpectBoxes boxes {
        {"TProgParamsForm"},
        {message == u"*" ? QStringLiteral("Выберите, показывать ли сообщения") : message},
    };
    QTemporaryDir dir;
    SetSettingsPath(iniPath(dir));
    session().program.DelayReq = 77;
    session().program.TypeMes = 0;
    ScopedResponder ok([](const MsgRequest&) { return int(QMessageBox::Ok); });
    Window w(session());
    session().program.DelayReq = 77;
    int result = -1;
    MessageService::setResponder([&](const MsgRequest& r) {
        if (r.source != u"TProgParamsForm")
            return int(QMessageBox::Ok);
        // The dialog shows the current values.
        if (w.form.ProgParamsForm->DelayReqEdit->text() != u"77" || w.form.ProgParamsForm->DoCheckRadioGroup->itemIndex() != 1)
            return int(QDialog::Rejected);
        w.form.ProgParamsForm->DelayReqEdit->setText(delay);
        w.form.ProgParamsForm->ErMesRadioGroup->setItemIndex(errMes);
        w.form.ProgParamsForm->OkBitBtnClick();
        result = w.form.ProgParamsForm->result();
        return result;
    });
    w.form.N4Parameters->trigger();
    QCOMPARE(result == QDialog::Accepted, accepted);
    QCOMPARE(session().program.DelayReq, accepted ? delay.toInt() : 77);
    QCOMPARE(session().program.TypeMes, accepted ? errMes : 0);
    QStringList shown;
    for (const auto& r : MessageService::history())
        if (r.source != u"TProgParamsForm")
            shown << r.text;
    if (message.isEmpty())
        QVERIFY(shown.isEmpty());
    else if (message == u"*")
        QCOMPARE(shown.size(), 1);
    else
        QCOMPARE(shown, QStringList {message});
}

void TstMainWindow::settingsFileAfterExit()
{
    QTemporaryDir dir;
    // Outside Windows the file lives in the user's configuration folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    SetSettingsPath(QString());
    const QString expected = dir.filePath(QStringLiteral("VaxoConf/mc_odor_cnf.ini"));
    QCOMPARE(SettingsFilePath(session()), expected);

    ConfRig rig(session(), false);
    QVERIFY(rig.ok);
    {
        Window w(session());
        session().link.ComPortIndex = 1;
        session().program.DelayReq = 250;
        session().program.TypeMes = 1;
        session().program.DoCheck = 0;
        w.form.show();
        w.form.ExitMenuItem->trigger();
        QVERIFY(!w.form.isVisible());
    }
    IniFile ini(expected);
    QCOMPARE(ini.readString("rs 232", "COM Port"), QStringLiteral("1"));
    QCOMPARE(ini.readString("rs 232", "COM Number"), QStringLiteral("1"));
    QCOMPARE(ini.readString("rs 232", "DelayReq"), QStringLiteral("250"));
    QCOMPARE(ini.readString("rs 232", "TypeMes"), QStringLiteral("1"));
    QCOMPARE(ini.readString("rs 232", "DoCheck"), QStringLiteral("0"));

    // The next start reads them back.
    session().program.DelayReq = session().program.TypeMes = 0;
    Window again(session());
    QCOMPARE(session().program.DelayReq, 250);
    QCOMPARE(session().program.TypeMes, 1);
    QCOMPARE(session().link.ComPortIndex, 1);
    qunsetenv("XDG_CONFIG_HOME");
}

void TstMainWindow::busyWorkflowDisablesCommandsAndCloseCancels()
{
    const vaxtest::ExpectBoxes boxes {{"Отмена чтения пользователем!"}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    rig.holdReplies();

    auto* w = new Window(session());
    w->form.show();
    QElapsedTimer t;
    t.start();
    w->form.N2->trigger();
    VAX_WAIT(rig.sim.requestCount() >= 1, QStringLiteral("the identification request"));
    // While the reply is awaited the commands that would start another are
    // disabled, and one started anyway is refused: nothing more is sent.
    QVERIFY(!w->form.N2->isEnabled() && !w->form.SelectComPort->isEnabled()
            && !w->form.ReadSettingsMenuItem->isEnabled() && !w->form.ReadSettingsFromFileItem->isEnabled()
            && !w->form.N3CorrectTime->isEnabled() && !w->form.N4_ProfileItem->isEnabled());
    w->form.ReadSettingsMenuItemClick();
    w->form.SelectComPortClick();
    QVERIFY(w->form.isBusy());
    // Closing is refused; it cancels the exchange, and the window closes once
    // the command has wound down.
    QVERIFY(!w->form.close());
    VAX_WAIT(!w->form.isVisible(), QStringLiteral("the window closed"));
    QVERIFY2(t.elapsed() < vaxtest::kHangMs, qPrintable(QString::number(t.elapsed())));   // the reply never came
    QCOMPARE(shownTexts(), QStringList {"Отмена чтения пользователем!"});
    QCOMPARE(rig.sim.requestCount(), 1);
    QVERIFY(!IsPortOpen(session()));
    delete w;
}

void TstMainWindow::escInProgressWindowCancelsSlowReply()
{
    const vaxtest::ExpectBoxes boxes {{"Отмена чтения пользователем!"}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    rig.holdReplies();
    Window w(session());
    w.form.show();
    QElapsedTimer t;
    t.start();
    w.form.N2->trigger();
    // The progress window is shown as the exchange goes on, without holding
    // it up.
    VAX_WAIT(rig.sim.requestCount() >= 1 && w.form.NowOprosForm->isVisible()
                 && w.form.NowOprosForm->Label1->text() == QStringLiteral("Читаю информацию. Попытка: 1"),
             QStringLiteral("the identification request, and its attempt shown"));
    QTest::keyClick(w.form.NowOprosForm, Qt::Key_Escape);
    VAX_WAIT(!w.form.isBusy(), QStringLiteral("the end of the command"));
    QVERIFY2(t.elapsed() < vaxtest::kHangMs, qPrintable(QString::number(t.elapsed())));   // the reply never came
    QVERIFY(!w.form.NowOprosForm->isVisible());
    QCOMPARE(shownTexts(), QStringList {"Отмена чтения пользователем!"});
    QCOMPARE(rig.sim.requestCount(), 1);
    QVERIFY(w.form.isVisible());
    QVERIFY(w.form.N2->isEnabled());
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Конфигурирование одоризации. Порт COM1."));
}

// While a reply is awaited the window's own thread goes on: a timer of it
// keeps firing, the progress window is shown and the log pane fills, and the
// exchange is not held up by it.
void TstMainWindow::windowLiveDuringSlowReply()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    rig.sim.setIdentification(QStringLiteral("2.1"), QStringLiteral("0123"));
    confsim::Faults slow;
    slow.firstByteDelayMs = 1500;
    rig.sim.setFaults(slow);
    Window w(session());
    w.form.show();
    int ticks = 0;
    int ticksWhileAwaited = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &w.form, [&] {
        ++ticks;
        if (rig.sim.requestCount() == 1 && w.form.isBusy() && w.form.NowOprosForm->isVisible())
            ++ticksWhileAwaited;
    });
    timer.start();
    w.form.N2->trigger();
    VAX_WAIT(!w.form.isBusy(), QStringLiteral("the end of the command"));
    timer.stop();
    QVERIFY2(ticksWhileAwaited >= 5, qPrintable(QStringLiteral("%1 of %2 ticks").arg(ticksWhileAwaited).arg(ticks)));
    QCOMPARE(shownTexts(), QStringList {"Версия: 2.1; Номер устройства = 0123."});
    QVERIFY(w.form.Edit1->toPlainText().contains(QStringLiteral("Одоризатор. Версия прошивки: 2.1*")));
}

// A question that the command asks waits for its answer, however late it
// comes: the command goes on only then, with that answer, and the window
// stays live meanwhile.
void TstMainWindow::questionAnsweredLater()
{
    const vaxtest::ExpectBoxes boxes {{"Версия: 2.1; Номер устройства = 0123."}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    rig.sim.setIdentification(QStringLiteral("2.1"), QStringLiteral("0123"));
    Window w(session());
    w.form.show();
    // The version box is shown as it is; it is answered only after the
    // window's timer has fired a few times more.
    MessageService::clearResponder();
    int ticksWhileAsked = 0;
    QString asked;
    bool busyWhileAsked = false;
    int requestsWhileAsked = -1;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &w.form, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || ++ticksWhileAsked < 5)
            return;
        asked = box->text();
        busyWhileAsked = w.form.isBusy();
        requestsWhileAsked = rig.sim.requestCount();
        box->button(QMessageBox::Ok)->click();
    });
    timer.start(10);
    w.form.N2->trigger();
    VAX_WAIT(!w.form.isBusy(), QStringLiteral("the end of the command"));
    timer.stop();
    QCOMPARE(asked, QStringLiteral("Версия: 2.1; Номер устройства = 0123."));
    QVERIFY(busyWhileAsked);   // the command waited for the answer
    QCOMPARE(requestsWhileAsked, 1);
    QVERIFY(!IsPortOpen(session()));
    QCOMPARE(w.form.windowTitle(),
             QStringLiteral("Конфигурирование одоризации. Порт COM1. Устр-во: 0123. Вер.: 2.1."));
}

// An exchange and the read of a group show their requests, replies, progress
// and fields without waiting for the window's thread once: the command goes
// on at the controller's pace, and the window shows it all, in order.
void TstMainWindow::exchangeWaitsForNothingShown()
{
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    RegisterBuiltGroups(session());
    Window w(session());
    w.form.show();
    rig.sim.setValue(QStringLiteral("C"), u'S', QStringLiteral("0"));
    const Family& c = session().groups.families.at("C");
    // The first read makes the settings' items (each finds its control).
    bool read = false;
    QVERIFY(OffWindowThread([&] { read = OpenDeviceLink(session()) && c.read(session(), true, std::string()); }));
    QVERIFY(read);
    rig.sim.setValue(QStringLiteral("C"), u'S', QStringLiteral("1"));
    long waits = -1;
    int exchanged = -1;
    QVERIFY(OffWindowThread([&] {
        const long before = w.form.Calls().waits();
        rig.putRead("C.B");
        exchanged = Exchange(session(), "C.B", "\r\n\r\nC", false);
        read = c.read(session(), true, std::string());
        waits = w.form.Calls().waits() - before;
    }));
    QCOMPARE(exchanged, 1);
    QVERIFY(read);
    QCOMPARE(waits, 0L);
    // All of it shown, in order.
    QCOMPARE(w.form.RegsInfoForm->findChild<TRadioGroup*>(QStringLiteral("CSRadioGroup"))->itemIndex(), 1);
    const QString log = w.form.Edit1->toPlainText();
    const qsizetype first = log.indexOf(QStringLiteral("Запрос:\n\\\\\\\\\\C.B\n"));
    const qsizetype second = log.indexOf(QStringLiteral("Запрос:\n\\\\\\\\\\C.BSADIZXRL"), first);
    QVERIFY2(first >= 0 && second > first, qPrintable(log));
    QVERIFY(!w.form.NowOprosForm->isVisible());
    QCOMPARE(w.form.NowOprosForm->Label1->text(), QStringLiteral("Читаю информацию. Попытка: 1"));
}

// An Esc that lands between two attempts of an exchange (or right after its
// last one) cancels the command: no further request, and the cancel text.
// The command is held at that point while the key is pressed, so the key
// lands there every time.
void TstMainWindow::escBetweenAttemptsCancels_data()
{
    QTest::addColumn<int>("step");        // ExchangeStep
    QTest::addColumn<int>("attempt");
    QTest::addColumn<int>("requests");    // that the controller gets in all
    QTest::newRow("after the first attempt") << int(ExchangeStep::Attempt) << 2 << 1;
    QTest::newRow("after the second attempt") << int(ExchangeStep::Attempt) << 3 << 2;
    QTest::newRow("after the last attempt") << int(ExchangeStep::End) << 0 << 3;
}

void TstMainWindow::escBetweenAttemptsCancels()
{
    QFETCH(int, step);
    QFETCH(int, attempt);
    QFETCH(int, requests);
    const vaxtest::ExpectBoxes boxes {{"Отмена чтения пользователем!"}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    // A silent controller: every attempt ends unanswered (at once: the
    // simulator says it dropped the request).
    confsim::Faults silent;
    silent.silence = true;
    rig.sim.setFaults(silent);
    QuickFailures(rig.sim, session());
    Window w(session());
    w.form.show();
    HoldingGate hold(session(), ExchangeStep(step), attempt, false);
    w.form.N2->trigger();
    VAX_WAIT(hold.held(), QStringLiteral("the command held between attempts"));
    QTest::keyClick(w.form.NowOprosForm, Qt::Key_Escape);
    hold.release();
    VAX_WAIT(!w.form.isBusy(), QStringLiteral("the end of the command"));
    QCOMPARE(shownTexts(), QStringList {"Отмена чтения пользователем!"});
    QCOMPARE(rig.sim.requestCount(), requests);
    QVERIFY(!IsPortOpen(session()));
    QVERIFY(w.form.isVisible());
}

// Closing the main window between two attempts: the command sends nothing
// more and ends at once (no further attempt waited out), and the window
// closes after it.
void TstMainWindow::closeBetweenAttemptsEndsAtOnce()
{
    const vaxtest::ExpectBoxes boxes {{"Отмена чтения пользователем!"}};
    ChosenController chosen(*this);
    ConfRig& rig = chosen.rig;
    QVERIFY(rig.ok);
    confsim::Faults silent;
    silent.silence = true;
    rig.sim.setFaults(silent);
    // Each attempt waits its whole time for an answer that never comes:
    // only the closing can end the command early.
    session().exchange.timing.firstByteMs = vaxtest::kHangMs;
    // Made before the seam, gone after it (the seam gives the window's gate back).
    auto w = std::make_unique<Window>(session());
    w->form.show();
    HoldingGate hold(session(), ExchangeStep::Attempt, 2, false);
    QElapsedTimer t;
    t.start();
    w->form.ReadSettingsMenuItem->trigger();
    // The first attempt is ended by hand (the simulator's drop).
    VAX_WAIT(rig.sim.requestCount() == 1, QStringLiteral("the first request"));
    DeclareNoAnswer(session());
    VAX_WAIT(hold.held(), QStringLiteral("the command held between attempts"));
    QVERIFY(!w->form.close());
    hold.release();
    VAX_WAIT(!w->form.isVisible(), QStringLiteral("the window closed"));
    QVERIFY2(t.elapsed() < vaxtest::kHangMs, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!w->form.isBusy());
    QCOMPARE(rig.sim.requestCount(), 1);
    QCOMPARE(shownTexts(), QStringList {"Отмена чтения пользователем!"});
    QVERIFY(!w->form.RegsInfoForm->isVisible());
    QVERIFY(!IsPortOpen(session()));
}

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
